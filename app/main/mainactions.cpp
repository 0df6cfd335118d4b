/*
 * Builds the table of the main window's commands once and answers lookups by command. Each row
 * pairs a command with its object name, UTF-8 caption, short and long hints, tool-bar image index
 * and optional shortcut. MainActionInfo indexes the table by the command's enum value, so rows
 * must stay in the enum's order. The hint helpers join the two hints with a bar and split them
 * apart again.
 */
#include "app/main/mainactions.h"

namespace {

using A = TMainAction;

// Converts the UTF-8 literals to QString once per row; an omitted shortcut is an empty
// QKeySequence.
TMainActionInfo Row(A action, const char* name, const char* caption, const char* shortHint, const char* longHint,
                    int image, QKeySequence shortcut = {})
{
    return {action, name, QString::fromUtf8(caption), QString::fromUtf8(shortHint), QString::fromUtf8(longHint),
            image, shortcut};
}

// The array holds exactly kMainActionCount rows. An extra row fails to compile, while a missing
// one would leave the last entries value-initialised, so a new command needs both an enum value
// and a row at the same position.
std::array<TMainActionInfo, kMainActionCount> BuildTable()
{
    return {{
        Row(A::TransStart, "TransStart", "&Соединиться...", "Соединиться",
            "Установка соединения с ведущим блоком линейки блоков ZELK", 3),
        Row(A::TransStop, "TransStop", "&Разорвать соединение", "Разорвать соединение",
            "Разрыв соединения c ведущим блоком линейки блоков ZELK", 4),
        Row(A::ClbrChan, "ClbrChan", "&Калибровать...", "Калибровать канал", "Калибровка выделенного канала", 7),
        Row(A::CfgChan, "CfgChan", "&Параметры канала...", "Параметры канала",
            "Изменение параметров выделенного канала", 9),
        Row(A::SetValue, "SetValue", "&Записать значение...", "Записать значение",
            "Запись значения в выделенный выходной канал", 8),
        Row(A::Report, "Report", "&Журнал калибровки", "", "Открытие файла журнала калибровки каналов", -1),
        Row(A::EditConfig, "EditConfig", "&Редактировать конфигурацию", "Редактировать конфигурацию",
            "Включение и выключение режима редактирования конфигурации линейки ", 11),
        Row(A::SetIP, "SetIP", "&Изменить IP-адрес...", "",
            "Просмотр и изменение IP-адреса, маски подсети и основного шлюза ведущего блока линейки", -1),
        Row(A::SetRtuParam, "SetRtuParam", "Из&менить Modbus адрес...", "",
            "Просмотр и изменение Modbus адреса и скорости обмена по интерфейсам RS-232/485 ведущего блока "
            "линейки",
            -1),
        Row(A::SaveConfig, "SaveConfig", "&Записать конфигурацию...", "Записать конфигурацию",
            "Запись конфигурации линейки в ведущий блок", 10),
        Row(A::CardUp, "CardUp", "В&верх", "Вверх", "Перемещение выделенного блока вверх", -1,
            QKeySequence(Qt::CTRL | Qt::Key_Up)),
        Row(A::CardDown, "CardDown", "В&низ", "Вниз", "Перемещение выделенного блока вниз", -1,
            QKeySequence(Qt::CTRL | Qt::Key_Down)),
        Row(A::CardDel, "CardDel", "&Удалить", "Удалить", "Удаление выделенного блока", 5,
            QKeySequence(Qt::Key_Delete)),
        Row(A::AllCardDel, "AllCardDel", "Удалить вс&е блоки", "", "Удаление всех блоков линейки", -1),
        Row(A::FileNewConfig, "FileNewConfig", "Созд&ать", "Создать",
            "Создание нового файла конфигурации линейки блоков ZELK", 0, QKeySequence(Qt::CTRL | Qt::Key_N)),
        Row(A::FileLoadConfig, "FileLoadConfig", "&Открыть...", "Открыть",
            "Открытие существующего файла с конфигурацией линейки блоков ZELK", 1,
            QKeySequence(Qt::CTRL | Qt::Key_O)),
        Row(A::FileSaveConfig, "FileSaveConfig", "&Сохранить", "Сохранить",
            "Сохранение конфигурации линейки блоков ZELK в файл", 2, QKeySequence(Qt::CTRL | Qt::Key_S)),
        Row(A::FileSaveAs, "FileSaveAs", "Сохранить &как...", "",
            "Сохранение конфигурации линейки блоков ZELK в файл под новым именем", 2),
        Row(A::FileCloseConfig, "FileCloseConfig", "&Закрыть", "", "Закрытие файла конфигурации линейки блоков ZELK",
            -1),
        Row(A::ImportConfig, "ImportConfig", "&Импорт конфигурации...", "Импортировать",
            "Импорт конфигурации блоков ввода вывода из файла", -1),
        Row(A::ExportConfig, "ExportConfig", "&Экспорт конфигурации...", "Экспортировать",
            "Экспорт конфигурации блоков ввода вывода в файл", -1),
    }};
}

} // namespace

const std::array<TMainActionInfo, kMainActionCount>& MainActionTable()
{
    // A function-local static, built on the first call and kept for the run; every later call
    // returns the same array.
    static const std::array<TMainActionInfo, kMainActionCount> table = BuildTable();
    return table;
}

const TMainActionInfo& MainActionInfo(TMainAction action)
{
    // There is no range check: the argument must be a declared command, e.g. TMainAction::CardUp
    // selects row 10.
    return MainActionTable()[size_t(action)];
}

QString MainActionHint(const TMainActionInfo& info)
{
    // With an empty short hint the result is the long hint alone, with no bar, as for Report;
    // CardUp instead gives "Вверх|" followed by its long hint.
    return info.ShortHint.isEmpty() ? info.LongHint : info.ShortHint + QLatin1Char('|') + info.LongHint;
}

QString LongHintOf(const QString& hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    // Splits at the first bar only; a hint without one, like Report's, is its own long part.
    return bar < 0 ? hint : hint.mid(bar + 1);
}

QString ShortHintOf(const QString& hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    // With no bar the whole hint comes back, so for a long-only hint both helpers return the same
    // text.
    return bar < 0 ? hint : hint.left(bar);
}
