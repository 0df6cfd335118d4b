/*
 * Turns an upload result code into the Russian text the form shows, ending in a full stop.
 * Protocol and no-answer codes share a text with the code appended. Fixed codes come from a table
 * whose texts carry their code already. Codes from the system error base read the system's
 * message, and anything else is reported as unknown with its number.
 */
#include "uploader/upload_errors.h"

#include <cstring>

namespace uploader {

namespace {

struct ErrorText {
    int32_t code;
    const char* text;
};

const char* const kProtocolRtu = "Ошибка протокола обмена с ведущм блоком";
const char* const kProtocolTcp = "Ошибка протокола обмена с ведущим блоком";
const char* const kNoAnswer = "Нет овета от ведущего блока";

std::string withCode(const char* base, int32_t code)
{
    // For example, a base text and 21 give the base text followed by "(код 21)".
    return std::string(base) + "(код " + std::to_string(code) + ")";
}

const ErrorText kTexts[] = {
    {1, "Не создан класс загрузчика (код 1)"},
    {2, "Не известен идентификатор (тип) загрузчика (код 2)"},
    {3, "Невозможно открыть файл данных (код 3)"},
    {4, "Количество банков данных меньше 0 или больше 3 (код 4)"},
    {5, "Размер хотя бы одного банка данных меньше или равен 0 (код 5)"},
    {6, "Размер хотя бы одного банка данных больше 65471 байт (код 6)"},
    {23, "Ошибка контрольной суммы, плохая связь с ведущим блоком (код 23)"},
    {34, "Неустранимая ошибка контрольной суммы протокола обмена с ведущим блоком (код 34)"},
    {35, "Неустранимая ошибка протокола обмена с ведущим блоком - нет ответа(код 35)"},
    {40, "Выбранный COM-порт недоступен (код 40)"},
    {5000, "Ошибка чтения идентификатора ведущего блока (код 5000)"},
    {5001, "Тип ведущего блока не соответствует заданному (код 5001)"},
    {5002, "Ошибка записи параметров Modbus RTU (код 5002)"},
};

std::string textBeforeStop(int32_t code)
{
    switch (code) {
    case 21: case 22: return withCode(kProtocolRtu, code);
    case 101: case 102: return withCode(kProtocolTcp, code);
    case 24: case 103: return withCode(kNoAnswer, code);
    default: break;
    }
    for (const ErrorText& entry : kTexts)
        if (entry.code == code)
            return entry.text;
    // Checked after the table: 10111 gives the link error text followed by strerror(111).
    if (code >= kSystemErrorBase)
        return std::string("Ошибка связи с ведущим блоком: ") + std::strerror(code - kSystemErrorBase);
    // Codes with no text of their own, such as 126, 127 or 1021 from the TCP link, land here.
    return "Неизвестная ошибка (код " + std::to_string(code) + ")";
}

} // namespace

std::string UploadErrorText(int32_t code)
{
    return textBeforeStop(code) + ".";
}

} // namespace uploader
