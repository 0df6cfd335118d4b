#include "app/grid/report/vx_filters.h"

#include "common/extfileutils.h"
#include "common/extwin32.h"
#include "platform/text.h"

#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

const char* const vxHomeUrl = "https://www.vexolant.com";

void vxRegisterStandardFilters()
{
    vxRegisterExportFilter(QStringLiteral("txt"), QStringLiteral("Текст (разделитель - табуляция)"),
                           &vxFilterClass<TvxTXTExportFilter>);
    vxRegisterExportFilter(QStringLiteral("csv"), QStringLiteral("Текст (разделитель - запятая)"),
                           &vxFilterClass<TvxCSVExportFilter>);
    vxRegisterExportFilter(QStringLiteral("xlsx"), QStringLiteral("Книги Excel"), &vxFilterClass<TvxXLSExportFilter>);
    vxRegisterExportFilter(QStringLiteral("xls"), QStringLiteral("Книги Excel 97-2003"),
                           &vxFilterClass<TvxXLSExportFilter>);
    vxRegisterExportFilter(QStringLiteral("docx"), QStringLiteral("Документ Word"), &vxFilterClass<TvxDOCExportFilter>);
    vxRegisterExportFilter(QStringLiteral("doc"), QStringLiteral("Документ Word 97-2003"),
                           &vxFilterClass<TvxDOCExportFilter>);
    vxRegisterExportFilter(QStringLiteral("htm"), QStringLiteral("Web-страница"), &vxFilterClass<TvxHTMLExportFilter>);
    vxRegisterExportFilter(QStringLiteral("html"), QStringLiteral("Web-страница"), &vxFilterClass<TvxHTMLExportFilter>);
    vxRegisterExportFilter(QStringLiteral("xml"), QStringLiteral("Файл XML"), &vxFilterClass<TvxXMLExportFilter>);
}

// ---- TvxExportFilter ----

void TvxExportFilter::DoError(const QString& message)
{
    if (report_)
        report_->DoError(message);
}

void TvxExportFilter::DoMessage(const QString& message)
{
    if (report_)
        report_->DoMessage(message);
}

void TvxExportFilter::DoProgress(int percent)
{
    if (report_)
        report_->DoProgress(percent);
}

namespace {

[[noreturn]] void throwBakFileError(const QString& fileName)
{
    const int code = errno;
    throw EvxError(QStringLiteral("Не удается создать резервную копию файла.\rОшибка %1.\r%2")
                       .arg(code)
                       .arg(common::GetSystemErrorStr(code, {fileName})));
}

// The file system gives a file no second name, or not there.
bool linksRefused(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK || error == EXDEV;
}

} // namespace

TvxBackup TvxExportFilter::CreateBakFile(const QString& fileName)
{
    const QByteArray file = QFile::encodeName(fileName);
    struct stat info {};
    if (::lstat(file.constData(), &info) != 0)
        return TvxBackup::None;
    const QByteArray backup = QFile::encodeName(common::MakeBakName(fileName));
    if (::unlink(backup.constData()) != 0 && errno != ENOENT)
        throwBakFileError(fileName);
    if (::link(file.constData(), backup.constData()) == 0)
        return TvxBackup::Linked;
    if (!linksRefused(errno) || ::rename(file.constData(), backup.constData()) != 0)
        throwBakFileError(fileName);
    return TvxBackup::Moved;
}

void TvxExportFilter::RestoreBakFile(const QString& fileName, TvxBackup backup)
{
    const QByteArray file = QFile::encodeName(fileName);
    const QByteArray backupName = QFile::encodeName(common::MakeBakName(fileName));
    // The failure that brings us here is the one reported; should this step fail as well,
    // the previous file is still found under one of the two names.
    if (backup == TvxBackup::Linked)
        ::unlink(backupName.constData());
    else if (backup == TvxBackup::Moved)
        ::rename(backupName.constData(), file.constData());
}

namespace {

// The file a name stands for: symbolic links are followed to the file they point to, which
// need not exist yet. Links that point round in a circle end the search.
QString linkTarget(const QString& fileName)
{
    QFileInfo info(fileName);
    for (int hops = 0; hops < 40 && info.isSymLink(); ++hops)
        info.setFile(info.symLinkTarget());
    return info.filePath();
}

} // namespace

void TvxExportFilter::PutFile(const QString& fileName, const std::function<void(QFileDevice& file)>& write)
{
    // The link is followed once, here, and the file it names is both written and kept as the
    // backup: the link stays, and the previous file lies beside the one it points to.
    const QString target = linkTarget(fileName);
    // The new file is made beside the target (so the folder's permissions apply) and takes its
    // place only when complete: a failure until then leaves the previous file as it was, and
    // no part of the new one. Without a buffer every write reaches the system as it is made,
    // and one that fails says so at once.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw vxWriteError(file);
    write(file);
    // All of it is on the disk before the previous file is touched: commit() alone is not
    // trusted to tell that the data failed to get there.
    if (::fsync(file.handle()) != 0)
        throw vxWriteError(target, common::GetSystemErrorStr(errno));
    const TvxBackup backup = CreateBakFile(target);
    // The new file is renamed over the target: the name holds the previous file, then the new
    // one, unless the backup had to be moved away from it.
    if (!file.commit()) {
        RestoreBakFile(target, backup);
        throw vxWriteError(file);
    }
}

void TvxExportFilter::ForEachRecord(const std::function<void()>& row, bool progress)
{
    TvxDataSet* dataSet = report_->DataSet();
    const int records = dataSet->RecordCount();
    int number = 1;
    dataSet->First();
    while (!dataSet->Eof()) {
        row();
        if (progress && records > 0)
            DoProgress(int(int64_t(number) * 100 / records));
        ++number;
        dataSet->Next();
    }
}

int TvxExportFilter::CountRecords()
{
    int count = 0;
    ForEachRecord([&] { ++count; }, false);
    return count;
}

QStringList TvxExportFilter::RecordTexts()
{
    TvxColumns& columns = report_->Columns();
    QStringList texts;
    texts.reserve(columns.Count());
    for (int i = 0; i < columns.Count(); ++i)
        texts.append(MaskCellText(report_->DataSet()->GetColumnCell(i, columns[i])));
    return texts;
}

QStringList TvxExportFilter::MaskedTitles()
{
    TvxColumns& columns = report_->Columns();
    QStringList titles;
    titles.reserve(columns.Count());
    for (int i = 0; i < columns.Count(); ++i)
        titles.append(MaskCellText(columns[i]->Caption));
    return titles;
}

TColor TvxExportFilter::CellColor(int column)
{
    bool defaultDrawing = true;
    report_->DataSet()->DrawColumnCell(TRect{}, column, defaultDrawing, report_->Columns()[column]);
    return report_->Color;
}

// ---- shared helpers ----

TvxBusyCursor::TvxBusyCursor()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        shown_ = true;
    }
}

TvxBusyCursor::~TvxBusyCursor()
{
    if (shown_)
        QGuiApplication::restoreOverrideCursor();
}

namespace {

// Lines go to the file in pieces of about this size.
constexpr qsizetype kLineChunk = 64 * 1024;

} // namespace

TvxLineWriter::TvxLineWriter(QFileDevice& file) : file_(file) { pending_.reserve(kLineChunk + 1024); }

void TvxLineWriter::Line(const QString& line)
{
    pending_ += platform::toCp1251(line);
    pending_ += "\r\n";
    if (pending_.size() >= kLineChunk)
        flush();
}

void TvxLineWriter::flush()
{
    vxWriteAll(file_, pending_);
    pending_.clear();
}

void TvxLineWriter::Finish()
{
    flush();
    if (!file_.flush())
        throw vxWriteError(file_);
}

QString vxColorHex(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return QStringLiteral("%1%2%3")
        .arg(rgb & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((rgb >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((rgb >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}
