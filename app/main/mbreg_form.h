#pragma once
// The register map window: the rows of TModbusRegisterRows in a read-only grid, sorted by a
// click on "Блок" or "Регистр", saved to a file or printed through the report component.
// The main window's menu item Modbus1 ("&Карта регистров Modbus...") opens it.
#include <memory>

#include <QDialog>
#include <QString>

#include "app/grid/ex_grid.h"
#include "app/grid/report/vx_gridview.h"
#include "app/grid/report/vx_report.h"
#include "app/main/line_model.h"
#include "app/main/mbreg_rows.h"

class QFrame;
class QPushButton;
class TSizeGrip;

class TModbusRegisters : public QDialog {
    Q_OBJECT
public:
    // The main window gives the proposed file name and the report header (its caption up to
    // its first " - "). The rows object is replaceable for tests.
    explicit TModbusRegisters(QWidget* mainWindow,
                              std::unique_ptr<TModbusRegisterRows> rows = std::make_unique<TModbusRegisterRows>());
    ~TModbusRegisters() override;

    // Builds the rows and shows the window modally; the rows go when it closes. When the rows
    // cannot be allocated, says so and shows nothing.
    void Execute(const __TConfigRegisters (&registers)[kLinePositions]);
    // The first half of Execute: the rows built and in the grid; false after the message.
    bool Prepare(const __TConfigRegisters (&registers)[kLinePositions]);

    void Button1Click();  // save
    void Button2Click();  // print

    const TModbusRegisterRows& Rows() const { return *FMap; }

    QString FMainCaption;
    TGridView* GWRegRow = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QFrame* Bevel1 = nullptr;
    TSizeGrip* SizeGrip1 = nullptr;
    TvxGVDataSet vxGVDataSet;
    TvxReport vxReport;

private:
    void FormCreate(QWidget* mainWindow);
    void BuildGrid();
    void BuildReport();
    void SetReportBands();
    void GWRegRowGetCellText(const TGridCell& cell, QString& value) const;
    void GWRegRowHeaderClick(TGridHeaderSection* section);
    void GWRegRowGetSortDirection(TGridHeaderSection* section, TGridSortDirection& direction) const;
    void vxReportError(const QString& errorMsg);

    std::unique_ptr<TModbusRegisterRows> FMap;
};

// The window while it is shown, else null.
extern TModbusRegisters* ModbusRegisters;

// Makes the window, runs it over the register table and frees it. A window that cannot be
// made is reported as any other unexpected error, and nothing else happens.
void RunModbusRegisters(QWidget* mainWindow, const __TConfigRegisters (&registers)[kLinePositions]);
