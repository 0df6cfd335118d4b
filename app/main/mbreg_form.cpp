/*
 * Shows the rows held by TModbusRegisterRows in a read-only grid, sorts them on header clicks, and
 * saves or prints them through a report bound to that grid. The grid keeps no copy of the rows: it
 * asks for each cell's text through callbacks that read FMap. Header clicks go to FMap and repaint
 * the grid. Execute fills FMap and sets the grid's row count before the modal loop, and zeroes
 * that count before FMap lets the rows go. RunModbusRegisters owns the window and publishes it in
 * ModbusRegisters only while Execute runs.
 */
#include "app/main/mbreg_form.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/grid/ex_grid_columns.h"
#include "app/grid/ex_grid_header.h"
#include "app/grid/ex_grid_rows.h"
#include "app/grid/report/vx_filters.h"
#include "app/main/mbreg_texts.h"
#include "common/sizegrip.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"

// Set by RunModbusRegisters just before Execute and reset to null when Execute returns.
TModbusRegisters* ModbusRegisters = nullptr;

namespace {

// The report's face, as the window's form sets it.
QFont reportFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    return font;
}

} // namespace

TModbusRegisters::TModbusRegisters(QWidget* mainWindow, std::unique_ptr<TModbusRegisterRows> rows)
    : QDialog(mainWindow, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FMap(std::move(rows))
{
    setObjectName(QStringLiteral("ModbusRegisters"));
    setWindowTitle(MbRegTexts::Caption);
    setMinimumSize(348, 332);
    resize(594, 425);

    // The grid is built before the layout because the layout adds GWRegRow, and before BuildReport
    // because the report's dataset is bound to it.
    BuildGrid();
    Bevel1 = new QFrame(this);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Button1 = new QPushButton(MbRegTexts::Save, this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(MbRegTexts::Print, this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(MbRegTexts::Close, this);
    Button3->setObjectName(QStringLiteral("Button3"));
    // As the default button, the close button is pressed by Enter.
    Button3->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TModbusRegisters::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TModbusRegisters::Button2Click);
    // Closing goes through reject, so exec returns and Execute releases the rows.
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    // The stretch pushes the close button to the right edge, away from Save and Print.
    buttons->addStretch();
    buttons->addWidget(Button3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GWRegRow, 1);
    layout->addWidget(Bevel1);
    layout->addLayout(buttons);
    // Room for the size grip right of the close button.
    layout->setContentsMargins(8, 8, 18, 8);
    SizeGrip1 = new TSizeGrip(this);
    // The grip is not in the layout; raise keeps it above the widgets created before it.
    SizeGrip1->raise();

    BuildReport();
    // FormCreate needs the main window, which the constructor only passes through.
    FormCreate(mainWindow);
    // Without a primary screen, the window keeps the position Qt gives it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TModbusRegisters::~TModbusRegisters() = default;

void TModbusRegisters::FormCreate(QWidget* mainWindow)
{
    const QString caption = mainWindow != nullptr ? mainWindow->windowTitle() : QString();
    const qsizetype separator = caption.indexOf(MbRegTexts::CaptionSeparator);
    FMainCaption = separator >= 0 ? caption.left(separator) : QString();
}

void TModbusRegisters::BuildGrid()
{
    GWRegRow = new TGridView(this);
    GWRegRow->setObjectName(QStringLiteral("GWRegRow"));
    GWRegRow->setAccessibleName(MbRegTexts::Caption);
    GWRegRow->SetReadOnly(true);
    GWRegRow->SetRowSelect(true);
    GWRegRow->SetGridLines(false);
    GWRegRow->SetGridStyle({gsHorzLine, gsVertLine, gsFullHorzLine, gsFullVertLine, gsListViewLike});
    GWRegRow->Header()->SetFlat(false);
    GWRegRow->Header()->SetSynchronized(true);
    GWRegRow->Header()->SetFullSynchronizing(true);
    GWRegRow->SetShowCellTips(false);
    const struct {
        const QString& caption;
        int width;
        bool allowClick;
    } columns[rcCount] = {{MbRegTexts::Block, 160, true},
                          {MbRegTexts::Channel, 140, false},
                          {MbRegTexts::Register, 100, true},
                          {MbRegTexts::Bit, 100, false}};
    for (const auto& def : columns) {
        TCustomGridColumn* column = GWRegRow->Columns()->Add();
        column->SetCaption(def.caption);
        column->SetWidth(def.width);
        column->SetAllowClick(def.allowClick);
    }
    // The grid asks for each cell's text as it paints, so it always shows FMap's current order.
    GWRegRow->OnGetCellText = [this](TCustomGridView*, const TGridCell& cell, QString& value) {
        GWRegRowGetCellText(cell, value);
    };
    GWRegRow->OnHeaderClick = [this](TCustomGridView*, TGridHeaderSection* section) { GWRegRowHeaderClick(section); };
    GWRegRow->OnGetSortDirection = [this](TCustomGridView*, TGridHeaderSection* section,
                                          TGridSortDirection& direction) {
        GWRegRowGetSortDirection(section, direction);
    };
}

void TModbusRegisters::BuildReport()
{
    // The report gets its data through the dataset bound to the grid, not from FMap directly.
    vxGVDataSet.SetGridView(GWRegRow);
    vxReport.SetDataSet(&vxGVDataSet);
    vxReport.Header().DateTimeFormat = QStringLiteral("dd.mm.yyyy hh:nn:ss");
    vxReport.Footer().DateTimeFormat = QStringLiteral("dd.mm.yyyy hh:nn:ss");
    const QFont font = reportFont();
    vxReport.Header().Font = font;
    vxReport.Footer().Font = font;
    vxReport.Title().Font = font;
    vxReport.Font = font;
    // Report errors appear as error boxes over this window.
    vxReport.OnError = [this](TvxReport*, const QString& errorMsg) { vxReportError(errorMsg); };
}

bool TModbusRegisters::Prepare(const __TConfigRegisters (&registers)[kLinePositions])
{
    // The count is zeroed first so the grid makes no cell requests while Build frees and refills
    // the rows. On failure it stays at zero.
    GWRegRow->Rows()->SetCount(0);
    if (!FMap->Build(registers)) {
        platform::messageBox(this, QApplication::applicationName(), MbRegTexts::NoMemory, platform::MsgIcon::Error);
        return false;
    }
    GWRegRow->Rows()->SetCount(FMap->FRowCount);
    return true;
}

void TModbusRegisters::Execute(const __TConfigRegisters (&registers)[kLinePositions])
{
    if (!Prepare(registers))
        return;
    // exec blocks until the window is closed by Close, Escape or the title bar.
    exec();
    // The count is zeroed before FMap->Clear, so the grid never asks for rows that are gone.
    GWRegRow->Rows()->SetCount(0);
    FMap->Clear();
}

void TModbusRegisters::GWRegRowGetCellText(const TGridCell& cell, QString& value) const
{
    // With no rows held, value keeps whatever the grid passed in.
    if (FMap->FRows)
        value = FMap->CellText(cell.Col, cell.Row);
}

void TModbusRegisters::GWRegRowHeaderClick(TGridHeaderSection* section)
{
    // Channel and Bit clicks change nothing, so no repaint is needed.
    if (FMap->HeaderClick(section->ColumnIndex()))
        GWRegRow->Invalidate();
}

void TModbusRegisters::GWRegRowGetSortDirection(TGridHeaderSection* section, TGridSortDirection& direction) const
{
    // The grid's proposal is passed in so FMap can return it for the sections it does not sort by.
    direction = FMap->SortDirection(section->ColumnIndex(), direction);
}

void TModbusRegisters::SetReportBands()
{
    // With FMainCaption "Plant A", the header reads "Plant A - Карта регистров Modbus". An empty
    // FMainCaption starts the header with " - ".
    vxReport.Header().Text = FMainCaption + MbRegTexts::CaptionSeparator + windowTitle();
    vxReport.Header().PageNumber = true;
    vxReport.Footer().Text = QApplication::applicationName();
    vxReport.Footer().DateTime = true;
}

void TModbusRegisters::Button1Click()
{
    platform::FileDialogOptions options;
    options.kind = platform::FileDialogKind::Save;
    // The proposed file name is the part of the main caption before its first separator.
    options.fileName = FMainCaption;
    options.filter = vxGetExportDialogFilter();
    options.defaultExt = QStringLiteral("txt");
    options.overwritePrompt = true;
    options.pathMustExist = true;
    const QString fileName = platform::fileDialog(this, options);
    if (fileName.isEmpty())
        return;
    // busy lives until the method returns, covering the whole export.
    TvxBusyCursor busy;
    // The bands are filled just before each export and print, so they use the current window
    // title.
    SetReportBands();
    vxReport.ExportReport(fileName);
}

void TModbusRegisters::Button2Click()
{
    // Cancelling the print dialog prints nothing.
    if (!platform::printDialog(this, vxReport.Printer()))
        return;
    TvxBusyCursor busy;
    SetReportBands();
    vxReport.PrintReport();
}

void TModbusRegisters::vxReportError(const QString& errorMsg)
{
    // The report's message gets a closing period.
    platform::messageBox(this, windowTitle(), errorMsg + QStringLiteral("."), platform::MsgIcon::Error);
}

void RunModbusRegisters(QWidget* mainWindow, const __TConfigRegisters (&registers)[kLinePositions])
{
    std::unique_ptr<TModbusRegisters> window;
    try {
        // Only construction is guarded. Exceptions from Execute propagate to the caller.
        window = std::make_unique<TModbusRegisters>(mainWindow);
    } catch (const std::exception& error) {
        platform::messageBox(mainWindow, QApplication::applicationName(), QString::fromUtf8(error.what()),
                             platform::MsgIcon::Error);
        return;
    }
    ModbusRegisters = window.get();
    // The unique_ptr frees the window when this function returns.
    window->Execute(registers);
    ModbusRegisters = nullptr;
}
