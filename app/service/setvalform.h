#pragma once
// The write-value dialog: the new value of an output channel, a bit of its register for a
// discrete channel or the whole register for a word channel. Made for one use.
#include <QDialog>
#include <cstdint>

#include "app/service/setvalform_rules.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TThemedGroupBox;

namespace service {

class TformSetVal : public QDialog {
    Q_OBJECT
public:
    explicit TformSetVal(QWidget* owner = nullptr);

    // The register value to write; the current one when cancelled, or at once, without the
    // dialog, for a value type that is neither 1, 2 nor 4.
    uint16_t Execute(uint16_t current, const QString& caption, uint16_t mask, int32_t valType);

    void Edit2Change(const QString& text);
    void Button1Click();
    // After Cancel: the text is shown in the normal colour again.
    void Button2Click();

    QLabel* Image1;
    QLabel* Label1;
    QLineEdit* Edit1;
    TThemedGroupBox* GroupBox1;
    QLineEdit* Edit2;
    QLabel* Label3;
    QPushButton* Button1;
    QPushButton* Button2;

private:
    void setRed(bool red);

    TformSetValRules::Kind kind_ = TformSetValRules::Kind::None;
    uint16_t newValue_ = 0;
    bool red_ = false;
};

} // namespace service
