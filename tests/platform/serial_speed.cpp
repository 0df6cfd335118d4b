// Apart from pseudo_terminal.cpp: the kernel's termios2 header clashes with <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

long serialOutputSpeed(int fd)
{
    termios2 tio{};
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return -1;
    return static_cast<long>(tio.c_ospeed);
}
