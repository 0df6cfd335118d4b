#pragma once
// The texts the main window shows, in one place.
#include <QString>

namespace MainTexts {

inline const QString AppTitle = QStringLiteral("Настройка блоков ZELK");
inline const QString RootNode = QStringLiteral("Линейка ZELK");
inline const QString NoBlock = QStringLiteral("?");
inline const QString Disconnected = QStringLiteral("Отключено");

inline const QString NoSemaphore = QStringLiteral("Can't create shared memory semaphore");
inline const QString NoMutex = QStringLiteral("Can't create mb mutex");

inline const QString NoPlugins = QStringLiteral("Не найдены библиотеки с описанием блоков ввода-вывода.");
inline const QString NoPluginsAdvice = QStringLiteral(
    "\n\nВозможно, программа установлена некорректно или повреждена. Переустановите программу с помощью "
    "программы установки и попытайтесь снова.");

inline const QString AboutCaption = QStringLiteral("О программе");
inline const QString VersionPrefix = QStringLiteral("Версия ");

inline const QString SupportFailed = QStringLiteral("Не удается открыть страницу технической поддержки.");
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
inline const QString ItemChanParamsHint = QStringLiteral("Параметры|Изменение параметров выделенного канала");
inline const QString ItemSupport = QStringLiteral("&Техническая поддержка");
inline const QString ItemSupportHint = QStringLiteral("Открыть страницу технической поддержки программы в интернет");
inline const QString ItemAbout = QStringLiteral("&О программе...");
inline const QString ItemAboutHint = QStringLiteral("Вывод сведений о программе, ее версии и авторских правах");

} // namespace MainTexts
