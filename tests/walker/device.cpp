/*
 * Stands in for the devices of one simulated line during a walk. Device installs itself as the
 * responder's request handler, lets the armed line faults decide each request's fate, and passes
 * writes and reads on to the program-write and walk-write records. One mutex guards this state;
 * the request handler and the methods the walk calls each take it. A failure box opens a numbered
 * watch through BoxUp, and OnRequest reports requests that follow the box; BoxDown or EndWatch
 * closes the watch. TakeStart records the starting registers, and EndCheck compares the line
 * against them, letting through values that other events account for.
 */
#include "tests/walker/device.h"

#include "app/link/cardcommands.h"
#include "app/link/mbfunc.h"
#include "app/main/maintexts.h"
#include "app/service/chanservice_texts.h"
#include "app/service/clbr_texts.h"
#include "tests/netns/netns_addresses.h"
#include "tests/walker/faults.h"
#include "tests/walker/journal.h"
#include "tests/walker/line_blocks.h"

namespace walker {
namespace {

// A request that may have been on its way when the box came up is let pass; a second is not.
constexpr size_t kRequestsInFlight = 1;
// A line that has answered this many requests in a row since it last failed has answered the
// leave of a channel operation that timed out, if the program sent it.
constexpr int kAnsweringLine = 20;

// The workers' own boxes as they build them: each worker ends after its box (the TCP worker
// names the address it was connected to, one of the walk's leading blocks).
bool WorkerFailure(const QString& text)
{
    static const QString kComWorkerFailure = QStringLiteral("COMPORT error, terminate");
    // The TCP worker's text names the address it was connected to, so each of the walk's
    // leading-block addresses is tried.
    for (const char* address : {netns::kLeadingBlock, netns::kSecondInterface})
        if (text == QStringLiteral("Ошибка соединения с ведущим блоком %1. Возможно, режим ведущего блока не является "
                                   "рабочим.")
                        .arg(QLatin1String(address)))
            return true;
    return text == kComWorkerFailure;
}

// Reads a big-endian word at `at`, or 0 if the PDU is too short. For example, bytes 0x08 0x80 at
// offsets 1 and 2 give 0x0880.
uint16_t Word(const std::vector<uint8_t>& pdu, size_t at)
{
    return at + 1 < pdu.size() ? uint16_t((pdu[at] << 8) | pdu[at + 1]) : 0;
}

// The words a function 16 request writes.
std::vector<uint16_t> Written(const std::vector<uint8_t>& pdu)
{
    // Words start at offset 6, after the function, start, count and byte count, as WriteElsewhere
    // lays them out. A trailing odd byte is dropped. For example, bytes 0x12 0x34 0x00 0x01 from
    // offset 6 give {0x1234, 0x0001}.
    std::vector<uint16_t> words;
    for (size_t at = 6; at + 1 < pdu.size(); at += 2) words.push_back(Word(pdu, at));
    return words;
}

QString FaultName(LineFaults::Kind kind)
{
    switch (kind) {
    case LineFaults::Kind::Silent: return QStringLiteral("silent");
    case LineFaults::Kind::Refused: return QStringLiteral("refused");
    case LineFaults::Kind::Late: return QStringLiteral("late");
    case LineFaults::Kind::OtherCount: return QStringLiteral("another count");
    case LineFaults::Kind::None: break;
    }
    // None falls through to this name. A request goes unanswered with no kind armed only through
    // the line's other failures.
    return QStringLiteral("closed or writes unanswered");
}

} // namespace

// The order of the checks matters. Worker boxes and link texts are links. The main enter timeout
// is a channel failure only when the box came from a channel operation. Any unknown text is None,
// which BoxUp ignores.
Device::Failure Device::FailureOf(const QString& text, bool channelOperation)
{
    using namespace service;
    if (WorkerFailure(text)) return Failure::Link;
    for (const QString* t : {&MainTexts::CannotConnect, &MainTexts::LinkLost, &MainTexts::LeaveTimeout,
                             &MainTexts::SwitchFailure})
        if (text == *t) return Failure::Link;
    if (text == MainTexts::EnterTimeout) return channelOperation ? Failure::Channel : Failure::Link;
    for (const QString* t : {&ClbrTexts::EnterTimeout, &chantext::kParamEnterTimeout, &chantext::kWriteTimeout})
        if (text == *t) return Failure::Channel;
    // A channel leave timeout gets its own class, apart from Channel.
    return text == chantext::kLeaveTimeout ? Failure::ChannelLeave : Failure::None;
}

Device::Device(QString name, zelksim::Line& line, zelksim::Responder& responder)
    : name_(std::move(name)), line_(line), responder_(responder), faults_(responder), writes_(name_, line)
{
    // The destructor clears this handler again, so the responder never calls a destroyed Device.
    responder_.onRequest([this](const std::vector<uint8_t>& pdu) { return OnRequest(pdu); });
}

Device::~Device()
{
    responder_.onRequest({});
}

// This must run before EndCheck. The mode, 0x0881 and every position's outputs taken here are the
// values the end check expects back.
void Device::TakeStart()
{
    std::lock_guard lock(mutex_);
    mode_ = line_.reg(zelksim::kRegMode);
    own0881_ = line_.reg(zelksim::kReg0881);
    for (int p = 0; p < zelksim::kPositions; ++p) {
        const zelksim::SlotLayout l = line_.layout(p);
        for (uint16_t k = 0; k < l.outCount; ++k) {
            const uint16_t reg = uint16_t(l.outStart + k);
            startOutputs_[reg] = line_.reg(reg);
        }
    }
}

void Device::Fail(LineFaults::Kind kind, int requests, int lateMs)
{
    std::lock_guard lock(mutex_);
    faults_.Arm(kind, requests, lateMs);
}

void Device::Unanswering(int position)
{
    std::lock_guard lock(mutex_);
    faults_.Unanswering(position);
}

void Device::LineFailed()
{
    std::lock_guard lock(mutex_);
    faults_.Close();
}

// A restarted block's outputs are allowed to read 0 at the end. The restart is also counted with
// the writes from elsewhere.
void Device::Restart(int position)
{
    std::lock_guard lock(mutex_);
    note(QStringLiteral("device: %1 of %2 restarted").arg(PositionName(line_, position), name_));
    line_.restartBlock(position);
    const zelksim::SlotLayout l = line_.layout(position);
    for (uint16_t k = 0; k < l.outCount; ++k) Allow(uint16_t(l.outStart + k), 0);
    writes_.Restarted(position);
    ++elsewhere_;
}

// Builds the same write PDU a master would send and hands it to the line. For example, outStart
// 0x0100, first 2 and words {5, 6} give start 0x0102 and the PDU kFnWrite, 0x01, 0x02, 0, 2, 4, 0,
// 5, 0, 6. Each written value is allowed for the end check.
void Device::WriteElsewhere(int position, int first, const std::vector<uint16_t>& words)
{
    std::lock_guard lock(mutex_);
    const uint16_t start = uint16_t(line_.layout(position).outStart + first);
    std::vector<uint8_t> pdu{kFnWrite, uint8_t(start >> 8), uint8_t(start), 0, uint8_t(words.size()),
                             uint8_t(2 * words.size())};
    QStringList shown;
    for (size_t k = 0; k < words.size(); ++k) {
        pdu.push_back(uint8_t(words[k] >> 8));
        pdu.push_back(uint8_t(words[k]));
        Allow(uint16_t(start + k), words[k]);
        shown << Hex(words[k]);
    }
    note(QStringLiteral("device: another master writes %1 to %2 of %3, O+%4")
             .arg(shown.join(QLatin1Char(' ')), PositionName(line_, position), name_)
             .arg(first));
    line_.handlePdu(pdu.data(), pdu.size());
    writes_.WrittenElsewhere(position, first, words.size());
    ++elsewhere_;
}

void Device::LeftElsewhere(int position)
{
    // Takes no lock itself, because WriteElsewhere takes it. A position without a leave gets no
    // write.
    if (const std::optional<Leave> leave = LeaveOf(position)) WriteElsewhere(position, leave->first, leave->words);
}

// Returns 0 and starts no watch for None. Otherwise it replaces any earlier watch with a new
// number, so a later BoxDown for an older box leaves this one open.
int Device::BoxUp(const QString& text, Failure failure, int position)
{
    std::lock_guard lock(mutex_);
    if (failure == Failure::None) return 0;
    // The line has answered at least kAnsweringLine requests in a row with no fault armed, so the
    // leave has already been answered if it was sent. Reads while the position stays in service
    // then count against the program.
    const bool leftBefore = failure == Failure::Channel && faults_.Armed() == LineFaults::Kind::None &&
                            faults_.AnsweredInRow() >= kAnsweringLine;
    watch_ = {++watches_, text, failure, position, leftBefore, {}};
    note(QStringLiteral("device: watching %1 behind the box (%2)")
             .arg(name_,
                  failure == Failure::Link
                      ? QStringLiteral("a failed link")
                      : QStringLiteral("a failed channel operation, position %1%2")
                            .arg(position)
                            .arg(leftBefore ? QStringLiteral(", left before the box") : QString())));
    return watch_.number;
}

void Device::BoxDown(int watch)
{
    std::lock_guard lock(mutex_);
    if (watch == watch_.number) watch_ = {};
}

void Device::EndWatch()
{
    std::lock_guard lock(mutex_);
    watch_ = {};
}

void Device::Told(const QString& text)
{
    std::lock_guard lock(mutex_);
    writes_.Told(text);
    walk_.Told(text);
}

// When the answer kept a register's value, that current value becomes acceptable at the end.
bool Device::Answered(const QString& text, bool yes)
{
    std::lock_guard lock(mutex_);
    const ProgramWrites::Answer answer = writes_.Answered(text, yes);
    if (answer.kept) Allow(*answer.kept, line_.reg(*answer.kept));
    return answer.setPoint;
}

// These positions, and a 0x0881 left at the service value, are skipped or tolerated by EndCheck.
void Device::GiveUpOwed()
{
    std::lock_guard lock(mutex_);
    if (line_.reg(zelksim::kReg0881) == kServiceValue0881) ownGivenUp_ = true;
    for (int p = 0; p < zelksim::kPositions; ++p)
        if (InService(line_, p) || writes_.Owed(p)) givenUp_.insert(p);
    note(QStringLiteral("device: the user gave up what %1 was owed").arg(name_));
}

void Device::CheckTold()
{
    std::lock_guard lock(mutex_);
    writes_.CheckTold();
}

void Device::WalkWriting(WalkWrites::Fault fault)
{
    std::lock_guard lock(mutex_);
    walk_.Writing(fault);
}

void Device::WalkWritten(std::optional<WalkWrites::Write> asked)
{
    std::lock_guard lock(mutex_);
    // Registers are read through the lambda while the lock is already held. Any mismatch is raised
    // as a fault tagged with the device name.
    const QString wrong = walk_.Written(asked, faults_, [this](uint16_t reg) { return line_.reg(reg); });
    if (!wrong.isEmpty()) fault(wrong + QStringLiteral(" (") + name_ + QLatin1Char(')'));
}

bool Device::Driven(int position)
{
    std::lock_guard lock(mutex_);
    return writes_.Driven(position);
}

// Returns whether the line answers. It first records the request with the walk or program-write
// ledgers, then checks it against an open box watch.
bool Device::OnRequest(const std::vector<uint8_t>& pdu)
{
    std::lock_guard lock(mutex_);
    const bool write = pdu.size() >= 6 && pdu[0] == kFnWrite;
    const uint16_t start = Word(pdu, 1), count = Word(pdu, 3);
    const int position = write ? OutputPosition(line_, start) : -1;
    const std::vector<uint16_t> words = write ? Written(pdu) : std::vector<uint16_t>{};
    // Only a one-word write to a position's outputs can be one of the walk's own writes.
    const bool single = position >= 0 && words.size() == 1;
    const WalkWrites::Write one{start, single ? words[0] : 0};
    const bool walk = single && walk_.Take(one, faults_);
    // The kind is read before Take, so an unanswered request is counted under the fault that was
    // armed when it arrived.
    const LineFaults::Kind kind = faults_.Armed();
    const Fate fate = faults_.Take(pdu, position);
    if (!fate.answered) ++faultsMet_[kind];
    // A write to the mode register with a value other than the starting mode counts as an entry
    // into a service mode.
    if (write && start == zelksim::kRegMode && !words.empty() && words[0] != mode_) writes_.Entry();
    if (walk) {
        walk_.Taken(one, fate, faults_);
        // A carried-out walk write to a KAN-3 set point is recorded as the walk's own, apart from
        // the program's writes.
        if (fate.carriedOut && IsKan3(line_, position) && start == line_.layout(position).outStart + kKan3SetPoint)
            writes_.WalkWrote(position);
    } else if (position >= 0) {
        writes_.Written(position, start - line_.layout(position).outStart, words, fate);
    }
    if (!pdu.empty() && pdu[0] == kFnRead) walk_.Read(start, count, fate);
    if (watch_.failure == Failure::None) return !fate.silent;
    ++requestsBehind_;
    const QString request = watch_.failure == Failure::Link ? Describe(pdu) : OperationRequest(pdu);
    // An empty description marks a request that the watch lets pass: the leave an operation owes,
    // or any read outside the checked case.
    if (request.isEmpty()) return !fate.silent;
    watch_.requests.push_back(request);
    // The first request is let through as possibly already on its way. From the second on, each
    // request raises a fault that lists everything seen behind the box.
    if (watch_.requests.size() <= kRequestsInFlight) return !fate.silent;
    QStringList requests;
    for (const QString& r : watch_.requests) requests << r;
    fault(QStringLiteral("%1 requests reached %2 while the box \"%3\" was up: %4")
              .arg(watch_.requests.size())
              .arg(name_, watch_.text, requests.join(QStringLiteral("; "))));
}

QString Device::OperationRequest(const std::vector<uint8_t>& pdu) const
{
    if (!pdu.empty() && pdu[0] == kFnWrite) {
        // The block's leave is what the operation owes it, the box or no box.
        const std::vector<uint16_t> words = Written(pdu);
        // The leave may come as the two words {0, CmdLeave} or as the single word CmdLeave. Both
        // are what the operation owes the block.
        if (words == std::vector<uint16_t>{0, CmdLeave} || words == std::vector<uint16_t>{CmdLeave}) return {};
        return Describe(pdu);
    }
    // Reads count only after the line has answered the leave (leftBefore) and the watched position
    // is still in service.
    if (!watch_.leftBefore || !InService(line_, watch_.position)) return {};
    return Describe(pdu) + QStringLiteral(" while position %1 was in its service mode").arg(watch_.position);
}

QString Device::Describe(const std::vector<uint8_t>& pdu) const
{
    // Fewer than 5 bytes carry no start and count, so only the function code is shown, or 0 for an
    // empty PDU.
    if (pdu.size() < 5) return QStringLiteral("function %1").arg(pdu.empty() ? 0 : pdu[0]);
    const uint16_t start = Word(pdu, 1), count = Word(pdu, 3);
    if (pdu[0] == kFnRead) return QStringLiteral("read %1 x%2 (%3)").arg(Hex(start)).arg(count).arg(Where(start));
    if (pdu[0] != kFnWrite) return QStringLiteral("function %1 at %2").arg(pdu[0]).arg(Hex(start));
    QStringList words;
    for (uint16_t w : Written(pdu)) words << Hex(w);
    return QStringLiteral("write %1 = %2 (%3)").arg(Hex(start), words.join(QLatin1Char(' ')), Where(start));
}

QString Device::Where(uint16_t reg) const
{
    // Registers from the mode register up belong to the leading block. Below that, the first
    // position whose input or output range holds the register names it.
    if (reg >= zelksim::kRegMode) return QStringLiteral("the leading block's %1").arg(Hex(reg));
    for (int p = 0; p < zelksim::kPositions; ++p) {
        const zelksim::SlotLayout l = line_.layout(p);
        if (reg >= l.inStart && reg < l.inStart + l.inCount)
            return QStringLiteral("position %1, I+%2").arg(p).arg(reg - l.inStart);
        if (reg >= l.outStart && reg < l.outStart + l.outCount)
            return QStringLiteral("position %1, O+%2").arg(p).arg(reg - l.outStart);
    }
    // Register 0 is named the heartbeat. Any other register outside every range gets "no
    // position".
    return reg == 0 ? QStringLiteral("the heartbeat") : QStringLiteral("no position");
}

// Each mismatch against the TakeStart values becomes a line prefixed with the device name. An
// empty list means the line ended as it started.
QStringList Device::EndCheck()
{
    std::lock_guard lock(mutex_);
    QStringList wrong;
    if (const uint16_t mode = line_.reg(zelksim::kRegMode); mode != mode_)
        wrong << QStringLiteral("0x0880 = %1: the block is not in working mode (%2)").arg(mode).arg(mode_);
    // The service value of 0x0881 passes only if the user gave up what was owed.
    if (const uint16_t v = line_.reg(zelksim::kReg0881); v != own0881_ && !(ownGivenUp_ && v == kServiceValue0881))
        wrong << QStringLiteral("0x0881 = %1: the block's own value is %2").arg(Hex(v), Hex(own0881_));
    for (int p = 0; p < zelksim::kPositions; ++p) {
        // Empty slots (type 0) and positions the user gave up are neither counted nor checked.
        if (line_.type(p) == 0 || givenUp_.count(p)) continue;
        ++positionsChecked_;
        const QString block = PositionName(line_, p);
        if (InService(line_, p)) wrong << block + QStringLiteral(" is left in its service mode (calibration or parameters)");
        // The command outputs of a block with a service side hold the leave once one was made.
        std::map<int, uint16_t> leave;
        if (const std::optional<Leave> l = walker::LeaveOf(line_, p))
            for (size_t k = 0; k < l->words.size(); ++k) leave[l->first + int(k)] = l->words[k];
        const zelksim::SlotLayout l = line_.layout(p);
        // A set point a calibration changed must hold again the value owed from before it.
        if (const std::optional<uint16_t> owed = writes_.Owed(p)) {
            const uint16_t reg = uint16_t(l.outStart + kKan3SetPoint), v = line_.reg(reg);
            if (v != *owed)
                wrong << block + QStringLiteral(": output O+%1 (register %2) holds %3, which a calibration set; the %4 it "
                                                "held before was never given back")
                                     .arg(kKan3SetPoint)
                                     .arg(Hex(reg))
                                     .arg(v)
                                     .arg(*owed);
        }
        for (int k = 0; k < l.outCount; ++k) {
            const uint16_t reg = uint16_t(l.outStart + k);
            const uint16_t v = line_.reg(reg);
            ++registersChecked_;
            // An output that was none at the start is one of a line written since: it starts from 0.
            const auto start = startOutputs_.find(reg);
            const uint16_t held = start == startOutputs_.end() ? 0 : start->second;
            const auto walked = walk_.Values().find(reg);
            const std::set<uint16_t> none;
            const std::set<uint16_t>& asked = walked == walk_.Values().end() ? none : walked->second;
            // An output passes if it holds its starting value, a value the walk asked for, one
            // allowed by restarts, other masters or answers, or the position's leave word at that
            // offset.
            if (v == held || asked.count(v) || allowed_[reg].count(v) || (leave.count(k) && leave[k] == v)) continue;
            QStringList written;
            for (uint16_t a : asked) written << QString::number(a);
            const QString byDialog = written.isEmpty() ? QString()
                                                       : QStringLiteral(" and the walk wrote %1 through the write-value dialog")
                                                             .arg(written.join(QStringLiteral(", ")));
            wrong << block + QStringLiteral(": output O+%1 (register %2) holds %3 where it held %4 at the start%5")
                                 .arg(k)
                                 .arg(Hex(reg))
                                 .arg(v)
                                 .arg(held)
                                 .arg(byDialog);
        }
    }
    for (QString& w : wrong) w = name_ + QStringLiteral(": ") + w;
    return wrong;
}

// Reports the counters gathered through the walk, together with the totals kept by the two write
// records.
QString Device::Summary() const
{
    std::lock_guard lock(mutex_);
    QStringList met;
    for (const auto& [kind, requests] : faultsMet_) met << QStringLiteral("%1 %2").arg(requests).arg(FaultName(kind));
    return QStringLiteral("device, %1: %2 requests behind failure boxes; requests failed by the line: %3; %4 times "
                          "restarted or written from elsewhere; %5 set-points the program gave back checked, %6 leaves it "
                          "sent where nothing told; the walk's writes: %7 taken as done and checked, %8 refused or not "
                          "confirmed as said; at the end 0x0880, 0x0881, %9 positions and %10 outputs checked")
        .arg(name_)
        .arg(requestsBehind_)
        .arg(met.isEmpty() ? QStringLiteral("none") : met.join(QStringLiteral(", ")))
        .arg(elsewhere_)
        .arg(writes_.GivenBack())
        .arg(writes_.Guessed())
        .arg(walk_.Judged())
        .arg(walk_.ToldFailed())
        .arg(positionsChecked_)
        .arg(registersChecked_);
}

} // namespace walker
