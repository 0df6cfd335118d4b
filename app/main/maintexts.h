/*
 * Collects, as inline QString constants, the Russian texts the main window shows: the application
 * title, tree and grid labels, link states and steps, connection and mode-switch messages, menu
 * items and hints, file-dialog and configuration prompts, and error texts. Most are fixed strings.
 * Two inline functions compose, from TOwedElsewhere records, the messages about service values and
 * owed records found when the link comes up. Several texts are pieces meant to be joined with a
 * name or a number placed between them.
 */
#pragma once
// The texts the main window shows, in one place.
#include <QString>
#include <QStringList>

#include <vector>

#include "app/link/linktexts.h"
#include "app/link/owed_line.h"

namespace MainTexts {

// The same words as the link control's caption.
inline const QString AppTitle = QStringLiteral("Настройка блоков ZELK");
inline const QString RootNode = QStringLiteral("Линейка ZELK");
inline const QString NoBlock = QStringLiteral("?");
inline const QString Disconnected = QStringLiteral("Отключено");
// The link settings as the status bar and the calibration log show them.
inline const QString TcpConnection = QStringLiteral("TCP/IP, ");
// For example, arg("COM3").arg(9600).arg(1) yields "COM3, 9600, адрес 1".
inline const QString RtuConnection = QStringLiteral("%1, %2, адрес %3");  // port, baud, address


// The link: its state in status panel 2, the current step in panel 0, its messages.
inline const QString Connecting = QStringLiteral("Подключение");
inline const QString LinkWorking = QStringLiteral("В работе");
inline const QString LinkError = QStringLiteral("Ошибка");
// The step texts match the link control's own step texts word for word.
inline const QString StepEntering = QStringLiteral("Чтение конфигурации и переход в режим калибровки");
inline const QString StepIdle = QStringLiteral("Контроль связи");
inline const QString StepLeaving = QStringLiteral("Восстановление рабочего режима");
inline const QString StepPolling = QStringLiteral("Чтение данных блока");
inline const QString StepStatusPoll = QStringLiteral("Чтение статуса блоков");
inline const QString StepUnknown = QStringLiteral("Неизвестно!");
// Ends in a space so that the port name can follow it.
inline const QString CannotOpenPort = QStringLiteral("Не удается открыть порт ");
inline const QString CannotConnect = QStringLiteral("Не удается соединиться с ведущим блоком.");
// A yes/no question: the current connection will be broken, continue anyway?
inline const QString BreakConnection = QStringLiteral("Текущее соединение будет разорвано. Продолжить?");
inline const QString EnterTimeout =
    QStringLiteral("Таймаут установки режима калибровки. Возможно, режим ведущего блока не является рабочим.");
inline const QString LeaveTimeout =
    QStringLiteral("Таймаут выхода из режима калибровки. Возможно, режим ведущего блока не является рабочим.");
inline const QString SwitchFailure = QStringLiteral(
    "Ошибка связи с ведущим блоком во время переключения его режима. Возможно, режим ведущего блока не является "
    "рабочим.");
// The leave has ended, but the entry found 0x0881 holding the service value and nothing owed to
// the block on this line: the block's own value was never read by this program.
inline const QString ServiceValueLeft = QStringLiteral(
    "Ведущий блок возвращен в рабочий режим, но в регистре 0x0881 осталось служебное значение 50: "
    "собственное значение этого регистра программе неизвестно.");
// The entry found 0x0881 holding the service value and nothing owed to this block on this line:
// said as the link comes up, with what is kept for other lines, where it may be this block's.
inline QString ServiceValueFound(const std::vector<TOwedElsewhere>& elsewhere)
{
    // This opening sentence is the whole message when nothing is kept for other lines.
    QString text = QStringLiteral(
        "Ведущий блок найден в режиме обслуживания: в регистре 0x0881 служебное значение 50, "
        "собственное значение этого регистра программе неизвестно.");
    if (elsewhere.empty()) return text;
    text += QStringLiteral("\nНезавершенное при потере связи программа хранит для других подключений:");
    for (const TOwedElsewhere& kept : elsewhere) {
        // Each kept record adds one line, "line: parts", with the register part and the slot list
        // joined by a semicolon; a record with a register value and slots 2 and 5 lists the
        // register, then "позиции 2, 5".
        QStringList what;
        if (kept.Reg0881) what << QStringLiteral("регистр 0x0881 ведущего блока");
        if (!kept.Leaves.empty()) {
            QStringList positions;
            for (const TOwedLeave& leave : kept.Leaves) positions << QString::number(leave.Slot);
            what << QStringLiteral("позиции ") + positions.join(QStringLiteral(", "));
        }
        text += QStringLiteral("\n%1: %2").arg(kept.Line, what.join(QStringLiteral("; ")));
    }
    // The closing sentence asks the user to reconnect the same way as before, so that the program
    // can return the kept values.
    return text + QStringLiteral(
                      "\nЕсли это тот же ведущий блок, подключитесь к нему так же, как тогда, и программа вернет "
                      "ему эти значения.");
}
// The entry found the configuration another line's records were made on: whether that line reaches
// the same leading block, with what is kept for it.
inline QString SameConfigurationFound(const TOwedElsewhere& other)
{
    // Unlike ServiceValueFound, this message shows the kept register value itself and describes
    // each owed position through LinkTexts::OwedPosition.
    QStringList kept;
    if (other.Reg0881)
        kept << QStringLiteral("собственное значение регистра 0x0881 ведущего блока: 0x%1")
                    .arg(QString::number(*other.Reg0881, 16).toUpper().rightJustified(4, QLatin1Char('0')));
    for (const TOwedLeave& leave : other.Leaves)
        kept << LinkTexts::OwedPosition(leave.Slot, leave.Type, leave.SetPoint);
    // This first arg replaces both %1 in its literal before the parts are joined; the last literal
    // gets its own arg for its %1.
    return QStringLiteral("Ведущий блок этого подключения сообщает ту же конфигурацию линейки, что и ведущий блок "
                          "подключения %1. Такую же конфигурацию сообщает любой шкаф, собранный по тем же "
                          "чертежам.\n\nДля подключения %1 программа хранит незавершенное при потере связи:\n")
               .arg(other.Line)
           + kept.join(QStringLiteral(";\n"))
           + QStringLiteral(".\n\nЭто тот же ведущий блок? Если да, программа перенесет эти записи на это подключение "
                            "и вернет блокам только то, что они еще показывают. Если нет, записи останутся за "
                            "подключением %1.")
                 .arg(other.Line);
}
// References, not copies: these name the same string objects as LinkTexts.
inline const QString& LinkLost = LinkTexts::LinkLost;
inline const QString& SemaphoreTimeout = LinkTexts::SemaphoreTimeout;

// The live view of the line.
inline const QString NoBlockKnown = QStringLiteral("(Нет блока)");
// Texts for a block or channel that cannot be shown normally; a question mark stands for an
// unknown value.
inline const QString UnknownBlock = QStringLiteral("Неизвестный блок");
inline const QString FaultyBlock = QStringLiteral("Блок неисправен");
inline const QString FaultyChannel = QStringLiteral("Канал неисправен");
inline const QString ValueUnknown = QStringLiteral("?");

inline const QString NoSemaphore = QStringLiteral("Can't create shared memory semaphore");
inline const QString NoMutex = QStringLiteral("Can't create mb mutex");

inline const QString NoPlugins = QStringLiteral("Не найдены библиотеки с описанием блоков ввода-вывода.");
// Starts with two line breaks, so when appended to NoPlugins it forms a separate paragraph.
inline const QString NoPluginsAdvice = QStringLiteral(
    "\n\nВозможно, программа установлена некорректно или повреждена. Переустановите программу с помощью "
    "программы установки и попытайтесь снова.");

inline const QString AboutCaption = QStringLiteral("О программе");
inline const QString VersionPrefix = QStringLiteral("Версия ");

inline const QString SupportFailed = QStringLiteral("Не удается открыть страницу технической поддержки.");
// Starts on a new line and ends in a space before the code.
inline const QString ErrorCodePrefix = QStringLiteral("\nКод ошибки ");

// Grids.
inline const QString ColBlock = QStringLiteral("Блок");
inline const QString ColDescription = QStringLiteral("Описание");
inline const QString ColChannel = QStringLiteral("Канал");
inline const QString ColValue = QStringLiteral("Значение");
inline const QString ColRegister = QStringLiteral("Регистр");
inline const QString ColBit = QStringLiteral("Бит");
inline const QString NoBlocksHint = QStringLiteral("Нет блоков");
inline const QString NoChannelsHint = QStringLiteral("Нет каналов");
// The grids as a screen reader names them: the live view's two and the configuration's channels.
inline const QString BlocksGridName = QStringLiteral("Блоки линейки");
inline const QString ChannelsGridName = QStringLiteral("Каналы блока");
inline const QString ConfigChannelsGridName = QStringLiteral("Каналы блока в конфигурации");

// The tool bar, and its button for the buttons a narrow window has no room for, as a screen reader reads it.
inline const QString ToolBarName = QStringLiteral("Панель инструментов");
inline const QString ToolBarMoreName = QStringLiteral("Другие кнопки");

// Menus and menu items that are not actions.
inline const QString MenuFile = QStringLiteral("&Файл");
inline const QString MenuLine = QStringLiteral("&Линейка");
inline const QString MenuBlock = QStringLiteral("&Блок");
inline const QString MenuChannel = QStringLiteral("&Канал");
inline const QString MenuHelp = QStringLiteral("&Справка");
inline const QString ItemExit = QStringLiteral("В&ыход");
inline const QString ItemExitHint = QStringLiteral("Завершение работы с программой");
inline const QString ItemRegisterMap = QStringLiteral("&Карта регистров Modbus...");
inline const QString ItemRegisterMapHint =
    QStringLiteral("Открытие окна с картой регистров Modbus ведущего блока линейки");
inline const QString ItemSelectCard = QStringLiteral("Выбрать &блок");
inline const QString ItemSelectCardHint = QStringLiteral("Выбор блока для установки в линейку");
inline const QString ItemChanParams = QStringLiteral("&Параметры...");
// Holds a short and a long hint separated by a bar, the form that LongHintOf and ShortHintOf
// split.
inline const QString ItemChanParamsHint = QStringLiteral("Параметры|Изменение параметров выделенного канала");
inline const QString ItemSupport = QStringLiteral("&Техническая поддержка");
inline const QString ItemSupportHint = QStringLiteral("Открыть страницу технической поддержки программы в интернет");
inline const QString ItemAbout = QStringLiteral("&О программе...");
inline const QString ItemAboutHint = QStringLiteral("Вывод сведений о программе, ее версии и авторских правах");

// The configuration modes: the editor, its files and the write into the leading block.
inline const QString Unnamed = QStringLiteral("Безымянный");
// Begins with a space and a dash, so appended to Unnamed it gives "Безымянный - " followed by the
// title.
inline const QString CaptionSuffix = QStringLiteral(" - Настройка блоков ZELK");
inline const QString Configuring = QStringLiteral("Конфигурирование");
// Descriptions and patterns alternate, separated by bars: two filters, one for configuration files
// and one for all files.
inline const QString FileFilter = QStringLiteral("Файлы конфигурации ZELK (*.zlk)|*.zlk|Все файлы (*.*)|*.*");
inline const QString FileDefaultExt = QStringLiteral("zlk");
inline const QString ConfigType = QStringLiteral("ZELKConfig");

// CannotOpen ends in a space and NotConfig starts with a full stop and a line break, so a file
// name placed between them completes the sentence.
inline const QString CannotOpen = QStringLiteral("Не удается открыть файл ");
inline const QString NullName = QStringLiteral("NULL");
inline const QString NotConfig = QStringLiteral(".\nФайл не является конфигурацией линейки блоков ZELK.");
inline const QString AskSave = QStringLiteral("Сохранить изменения в ");
inline const QString AskWrite = QStringLiteral("Записать изменения конфигурации в ведущий блок линейки?");
// Two lines: the leader type in the file does not match the current one, then the question whether
// to import the other blocks.
inline const QString ImportOtherLeader = QStringLiteral(
    "Тип ведущего блока из файла конфигурации не соответствует текущему ведущему блоку.\n"
    "Импортировать конфигурацию остальных блоков?");
inline const QString ImportIp = QStringLiteral("Заменить текущий IP-адрес ведущего блока на IP-адрес из файла?");
inline const QString ImportRtu = QStringLiteral(
    "Заменить текущие параметры Modbas RTU ведущего блока на параметры Modbas RTU из файла?");

// ReplaceBlock ends in a quotation mark and ReplaceBlockWith both begins and ends in one, so names
// placed after each appear quoted.
inline const QString ReplaceBlock = QStringLiteral("Заменить блок \"");
inline const QString ReplaceBlockWith = QStringLiteral("\" на блок \"");
// Also ends in an opening quotation mark, ready for a block name.
inline const QString DeleteBlock = QStringLiteral("Удалить блок \"");
inline const QString DeleteAll = QStringLiteral("Удалить все блоки?");

inline const QString UnknownLeader =
    QStringLiteral("Неизвестный тип ведущего блока. Редактирование конфигурации невозможно.");
// Two paragraphs, the second pointing to the Telnet console and its two setup commands.
inline const QString NotEditable = QStringLiteral(
    "Ведущий блок не поддерживает редактирование конфигурации из этой программы.\n\n"
    "Для настройки конфигурации подключитесь к ведущему блоку с помощью Telnet-консоли и используйте "
    "команду \"zelksetup\" или \"ksm1setup\".");
inline const QString NoUploaders = QStringLiteral("Загрузчики конфигурации не найдены.");
// Three variants of one piece of advice: check both the IP address and the RTU parameters, only
// the IP address, or only the RTU parameters.
inline const QString CheckIpAndRtu = QStringLiteral("Проверьте IP-адрес и Modbus RTU параметры ведущего блока.");
inline const QString CheckIp = QStringLiteral("Проверьте IP-адрес ведущего блока.");
inline const QString CheckRtu = QStringLiteral("Проверьте Modbus RTU параметры ведущего блока.");
inline const QString NoMemory = QStringLiteral("Не достаточно памяти.");
inline const QString UnknownError = QStringLiteral("Неизветная ошибка.");

} // namespace MainTexts
