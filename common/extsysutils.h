#pragma once
// Number conversion with a default, exception texts, and operations on raw arrays of
// fixed-size elements.
#include <QString>
#include <cstddef>
#include <exception>
#include <functional>

namespace common {

// The text read as a number in the user's locale (blanks around it allowed); the default
// when it is not one.
double StrToFloatDef(const QString& text, double defaultValue);
// The message without trailing "." and with each run of line breaks as one blank.
QString ExceptionMsg(const std::exception& error);
// "Exception <class> at <address>.\n<message>", at most 1024 characters.
QString ExceptionErrorMsg(const std::exception& error, const void* address);

// Compares two elements, or an element and a key: negative, 0 or positive.
using TArrayCompare = std::function<int(const void* a, const void* b)>;

// The array must have room for count + 1 elements.
bool ArrayAdd(void* array, int count, int size, const void* element);
bool ArrayInsert(void* array, int count, int size, int index, const void* element);
// Copies the element out when element is given; the last place keeps its old content.
bool ArrayDelete(void* array, int count, int size, int index, void* element);
bool ArrayExchange(void* array, int count, int size, int index1, int index2);
bool ArrayMove(void* array, int count, int size, int currentIndex, int newIndex);
// Quicksort in place; equal elements may change order.
void ArraySort(void* array, int count, int size, const TArrayCompare& compare);
// Binary search in a sorted array: index receives the first position not below the key.
bool ArrayFind(const void* array, int count, int size, const void* key, const TArrayCompare& compare,
               int& index);
// First index whose element compares equal to the key, -1 when none.
int ArrayIndexOf(const void* array, int count, int size, const TArrayCompare& compare, const void* key);

// The variable is cleared before the memory (from malloc) or object it held is freed.
void FreeMemAndNil(void*& pointer);
template <typename T>
void FreeAndNil(T*& object)
{
    T* held = object;
    object = nullptr;
    delete held;
}

} // namespace common
