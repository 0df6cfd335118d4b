/*
 * Holds the Russian user-visible texts of the configuration editor, its .zlk files and the
 * configuration write: captions, file-dialog data, questions, warnings and error messages.
 */
#pragma once
// The texts of the configuration editor, its files and its write into the leading block.
#include <QString>

namespace ConfigTexts {

inline const QString Unnamed = QStringLiteral("Безымянный");
inline const QString CaptionSuffix = QStringLiteral(" - Настройка блоков ZELK");
inline const QString Configuring = QStringLiteral("Конфигурирование");
// Pairs of a description and its pattern, all separated by '|'.
inline const QString FileFilter = QStringLiteral("Файлы конфигурации ZELK (*.zlk)|*.zlk|Все файлы (*.*)|*.*");
inline const QString FileExt = QStringLiteral(".zlk");
// The Main/Type value that marks a file as a configuration.
inline const QString ConfigType = QStringLiteral("ZELKConfig");

// Ends with a space so that a file name can follow directly.
inline const QString CannotOpen = QStringLiteral("Не удается открыть файл ");
inline const QString NullName = QStringLiteral("NULL");
// Begins with ".\n" so that it can come straight after the file name.
inline const QString NotConfig = QStringLiteral(".\nФайл не является конфигурацией линейки блоков ZELK.");
// Ends with a space so that a name can follow.
inline const QString AskSave = QStringLiteral("Сохранить изменения в ");
inline const QString AskWrite = QStringLiteral("Записать изменения конфигурации в ведущий блок линейки?");
inline const QString ImportOtherLeader = QStringLiteral(
    "Тип ведущего блока из файла конфигурации не соответствует текущему ведущему блоку.\n"
    "Импортировать конфигурацию остальных блоков?");
inline const QString ImportIp = QStringLiteral("Заменить текущий IP-адрес ведущего блока на IP-адрес из файла?");
inline const QString ImportRtu = QStringLiteral(
    "Заменить текущие параметры Modbas RTU ведущего блока на параметры Modbas RTU из файла?");

// These two are joined around an old and a new block name; each text carries its own quote mark on
// the side of the name.
inline const QString ReplaceBlock = QStringLiteral("Заменить блок \"");
inline const QString ReplaceBlockWith = QStringLiteral("\" на блок \"");
// Opens a quote that the text after the block name has to close.
inline const QString DeleteBlock = QStringLiteral("Удалить блок \"");
inline const QString DeleteAll = QStringLiteral("Удалить все блоки?");

inline const QString UnknownLeader =
    QStringLiteral("Неизвестный тип ведущего блока. Редактирование конфигурации невозможно.");
// Refers the user to the Telnet console and its two setup commands.
inline const QString NotEditable = QStringLiteral(
    "Ведущий блок не поддерживает редактирование конфигурации из этой программы.\n\n"
    "Для настройки конфигурации подключитесь к ведущему блоку с помощью Telnet-консоли и используйте "
    "команду \"zelksetup\" или \"ksm1setup\".");
inline const QString NoUploaders = QStringLiteral("Загрузчики конфигурации не найдены.");
// Three variants, chosen by whether the TCP/IP settings, the Modbus RTU parameters or both of them
// must be checked.
inline const QString CheckIpAndRtu = QStringLiteral("Проверьте IP-адрес и Modbus RTU параметры ведущего блока.");
inline const QString CheckIp = QStringLiteral("Проверьте IP-адрес ведущего блока.");
inline const QString CheckRtu = QStringLiteral("Проверьте Modbus RTU параметры ведущего блока.");
inline const QString NoMemory = QStringLiteral("Не достаточно памяти.");
inline const QString UnknownError = QStringLiteral("Неизветная ошибка.");

} // namespace ConfigTexts
