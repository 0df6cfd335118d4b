/*
 * Turns the two calibration parameters into the texts the dialog shows and checks the texts that
 * OK submits. The scan time is shown in whole seconds and handed back to the caller in
 * milliseconds.
 */
#include "app/service/paramcalibr_rules.h"

#include <QLocale>
#include <cmath>

#include "app/service/clbrlog_format.h"
#include "app/service/clbrparams.h"
#include "common/strtoint.h"

namespace service {

QString TParamClbrRules::ScanTimeText(int32_t maxScanTimeMs)
{
    // Integer division, so 30500 ms is shown as "30".
    return QString::number(maxScanTimeMs / 1000);
}

QString TParamClbrRules::DeltaText(double maxDelta)
{
    // Only a hand-edited setting can hold no finite number; it is shown as the class library would.
    return FormatDecimal(maxDelta, 1, 4, QLocale().decimalPoint())
        .value_or(std::isnan(maxDelta) ? QStringLiteral("NAN") : maxDelta > 0 ? QStringLiteral("INF") : QStringLiteral("-INF"));
}

TParamClbrRules::Verdict TParamClbrRules::Check(const QString& scanTimeText, const QString& deltaText)
{
    using Texts = TParamClbrTexts;
    const std::optional<int32_t> seconds = StrToIntSyntax(scanTimeText);
    if (!seconds || *seconds > kMaxScanSeconds)
        return {Field::ScanTime, Texts::BadInteger, platform::MsgIcon::Error};
    if (*seconds <= 0)
        return {Field::ScanTime, Texts::ScanTooShort, platform::MsgIcon::Warning};
    const std::optional<double> delta = StrToFloat(deltaText);
    if (!delta)
        return {Field::Delta, Texts::BadReal, platform::MsgIcon::Error};
    // Any number StrToFloat accepts passes as the delta. A scan time of 15 seconds comes back as
    // 15000 ms, and the largest allowed, 2147483, comes back as 2147483000, which still fits
    // int32_t.
    return {Field::None, QString(), platform::MsgIcon::None, *seconds * 1000, *delta};
}

} // namespace service
