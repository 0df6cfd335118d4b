// A stand-in plug-in for the library loader's tests.
extern "C" __attribute__((visibility("default"))) int zelkTestAnswer()
{
    return 42;
}
