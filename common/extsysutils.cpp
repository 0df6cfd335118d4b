/*
 * Helpers for number parsing, exception text and raw arrays of fixed-size elements. An array is a
 * caller-owned block whose element i starts at byte i * size; elements are moved as raw bytes with
 * memcpy and memmove, and no function here grows or shrinks the memory or changes the caller's
 * count. ArraySort is an in-place quicksort, and ArrayFind is a binary search that needs the array
 * sorted by the same compare. Exception messages are built from what() and the demangled type
 * name.
 */
#include "common/extsysutils.h"

#include "common/extstrutils.h"

#include <QLocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>
#include <vector>

namespace common {
namespace {

constexpr int kMaxErrorText = 1024;

// The product index * size is computed as ptrdiff_t, so large offsets do not overflow int.
unsigned char* at(void* array, int index, int size)
{
    return static_cast<unsigned char*>(array) + static_cast<ptrdiff_t>(index) * size;
}

const unsigned char* at(const void* array, int index, int size)
{
    return static_cast<const unsigned char*>(array) + static_cast<ptrdiff_t>(index) * size;
}

bool inRange(int index, int count)
{
    return index >= 0 && index < count;
}

// The demangled name is allocated with malloc and freed by the unique_ptr; if demangling fails,
// the raw name is used.
QString className(const std::exception& error)
{
    const char* mangled = typeid(error).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                         &std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : mangled);
}

void swapElements(void* array, int size, int i, int j, unsigned char* buffer)
{
    std::memcpy(buffer, at(array, i, size), static_cast<size_t>(size));
    std::memcpy(at(array, i, size), at(array, j, size), static_cast<size_t>(size));
    std::memcpy(at(array, j, size), buffer, static_cast<size_t>(size));
}

// Hoare partition around the middle element; the left part is sorted recursively, and the right
// part by the outer loop instead of a second call. buffer is one element of scratch space for
// swaps.
void quickSort(void* array, int size, int low, int high, const TArrayCompare& compare, unsigned char* buffer)
{
    int i;
    do {
        i = low;
        int j = high;
        int pivot = (low + high) / 2;
        do {
            while (compare(at(array, i, size), at(array, pivot, size)) < 0)
                ++i;
            while (compare(at(array, j, size), at(array, pivot, size)) > 0)
                --j;
            if (i <= j) {
                if (i != j)
                    swapElements(array, size, i, j, buffer);
                // The pivot is addressed by index: follow it when it was swapped.
                if (pivot == i)
                    pivot = j;
                else if (pivot == j)
                    pivot = i;
                ++i;
                --j;
            }
        } while (i <= j);
        if (low < j)
            quickSort(array, size, low, j, compare, buffer);
        low = i;
    } while (i < high);
}

} // namespace

double StrToFloatDef(const QString& text, double defaultValue)
{
    // Digits, the decimal separator, a sign and an exponent only: a thousands separator would
    // silently turn "1,000" (meant as one) into a thousand, and "inf" or "nan" are no numbers.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    // White space around the number is ignored.
    const double value = locale.toDouble(text.trimmed(), &ok);
    // Infinity and NaN results fall back to defaultValue.
    return ok && std::isfinite(value) ? value : defaultValue;
}

QString ExceptionMsg(const std::exception& error)
{
    // Trailing dots go and line breaks become single blanks: "Disk full.\nRetry." becomes "Disk
    // full. Retry".
    return RemoveLineBreaks(TrimCharRight(QString::fromUtf8(error.what()), QLatin1Char('.')));
}

QString ExceptionErrorMsg(const std::exception& error, const void* address)
{
    // The address is written as 16 zero-padded hex digits, and the whole text is cut to 1024
    // characters.
    const QString text = QStringLiteral("Exception %1 at %2.\n%3")
                             .arg(className(error))
                             .arg(reinterpret_cast<quintptr>(address), 16, 16, QLatin1Char('0'))
                             .arg(QString::fromUtf8(error.what()));
    return text.left(kMaxErrorText);
}

bool ArrayAdd(void* array, int count, int size, const void* element)
{
    return ArrayInsert(array, count, size, count, element);
}

// index == count appends. The array must have room for count + 1 elements. Without element, the
// slot keeps whatever bytes it already held.
bool ArrayInsert(void* array, int count, int size, int index, const void* element)
{
    if (index < 0 || index > count)
        return false;
    if (index < count)
        std::memmove(at(array, index + 1, size), at(array, index, size),
                     static_cast<size_t>(count - index) * static_cast<size_t>(size));
    if (element)
        std::memcpy(at(array, index, size), element, static_cast<size_t>(size));
    return true;
}

bool ArrayDelete(void* array, int count, int size, int index, void* element)
{
    if (!inRange(index, count))
        return false;
    if (element)
        std::memcpy(element, at(array, index, size), static_cast<size_t>(size));
    // The former last slot keeps its old bytes; the caller reduces count.
    std::memmove(at(array, index, size), at(array, index + 1, size),
                 static_cast<size_t>(count - index - 1) * static_cast<size_t>(size));
    return true;
}

bool ArrayExchange(void* array, int count, int size, int index1, int index2)
{
    if (index1 == index2)
        return true;
    if (!inRange(index1, count) || !inRange(index2, count))
        return false;
    std::vector<unsigned char> buffer(static_cast<size_t>(size));
    swapElements(array, size, index1, index2, buffer.data());
    return true;
}

// Example: moving 1 to 3 in [A,B,C,D,E] shifts C and D left and gives [A,C,D,B,E].
bool ArrayMove(void* array, int count, int size, int currentIndex, int newIndex)
{
    if (currentIndex == newIndex)
        return true;
    if (!inRange(currentIndex, count) || !inRange(newIndex, count))
        return false;
    std::vector<unsigned char> buffer(static_cast<size_t>(size));
    std::memcpy(buffer.data(), at(array, currentIndex, size), static_cast<size_t>(size));
    if (currentIndex < newIndex)
        std::memmove(at(array, currentIndex, size), at(array, currentIndex + 1, size),
                     static_cast<size_t>(newIndex - currentIndex) * static_cast<size_t>(size));
    else
        std::memmove(at(array, newIndex + 1, size), at(array, newIndex, size),
                     static_cast<size_t>(currentIndex - newIndex) * static_cast<size_t>(size));
    std::memcpy(at(array, newIndex, size), buffer.data(), static_cast<size_t>(size));
    return true;
}

// The sort is not stable: equal elements may change their order.
void ArraySort(void* array, int count, int size, const TArrayCompare& compare)
{
    if (count < 2)
        return;
    std::vector<unsigned char> buffer(static_cast<size_t>(size));
    quickSort(array, size, 0, count - 1, compare, buffer.data());
}

// compare receives (element, key). index ends at the first element not less than key: in
// [1,3,3,5], key 3 gives 1 (found) and key 4 gives 3 (not found), which is the insertion point.
bool ArrayFind(const void* array, int count, int size, const void* key, const TArrayCompare& compare,
               int& index)
{
    int low = 0;
    int high = count - 1;
    bool found = false;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int result = compare(at(array, middle, size), key);
        if (result < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (result == 0)
                found = true;
        }
    }
    index = low;
    return found;
}

// A linear scan, so the array need not be sorted; returns the first match or -1.
int ArrayIndexOf(const void* array, int count, int size, const TArrayCompare& compare, const void* key)
{
    for (int i = 0; i < count; ++i)
        if (compare(at(array, i, size), key) == 0)
            return i;
    return -1;
}

void FreeMemAndNil(void*& pointer)
{
    void* held = pointer;
    // The caller's pointer is set to null before the memory is released.
    pointer = nullptr;
    std::free(held);
}

} // namespace common
