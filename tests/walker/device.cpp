#include "tests/walker/device.h"

#include "app/link/cardcommands.h"
#include "app/main/maintexts.h"
#include "app/service/chanservice_texts.h"
#include "app/service/clbr_texts.h"
#include "iocard/card_tables.h"
#include "tests/netns/netns_addresses.h"
#include "tests/sim/service_blocks.h"
#include "tests/walker/faults.h"
#include "tests/walker/journal.h"

namespace walker {
namespace {

// A request that may have been on its way when the box came up is let pass; a second is not.
constexpr size_t kRequestsInFlight = 1;
// A line that has answered this many requests in a row since it last failed has answered the
// leave of a channel operation that timed out, if the program sent it.
constexpr int kAnsweringLine = 20;
// KAN-3's set-point output, from its first output register.
constexpr int kKan3SetPoint = 7;

// The workers' own boxes as they build them: each worker ends after its box (the TCP worker
// names the address it was connected to, the walk's leading block).
const QString kTcpWorkerFailure = QStringLiteral("Ошибка соединения с ведущим блоком %1. Возможно, режим ведущего "
                                                 "блока не является рабочим.")
                                      .arg(QLatin1String(netns::kLeadingBlock));
const QString kComWorkerFailure = QStringLiteral("COMPORT error, terminate");

QString Hex(uint16_t v)
{
    return QStringLiteral("0x") + QString::number(v, 16).rightJustified(4, QLatin1Char('0')).toUpper();
}

uint16_t Word(const std::vector<uint8_t>& pdu, size_t at)
{
    return at + 1 < pdu.size() ? uint16_t((pdu[at] << 8) | pdu[at + 1]) : 0;
}

// The words a function 16 request writes.
std::vector<uint16_t> Written(const std::vector<uint8_t>& pdu)
{
    std::vector<uint16_t> words;
    for (size_t at = 6; at + 1 < pdu.size(); at += 2) words.push_back(Word(pdu, at));
    return words;
}

QString BlockName(uint16_t type)
{
    const CardTable* table = cardTableByType(type);
    return table ? QString::fromLatin1(table->params.Name) : QStringLiteral("type %1").arg(type);
}

} // namespace

Device::Failure Device::FailureOf(const QString& text, bool channelOperation)
{
    using namespace service;
    for (const QString* t : {&MainTexts::CannotConnect, &MainTexts::LinkLost, &MainTexts::LeaveTimeout,
                             &MainTexts::SwitchFailure, &kTcpWorkerFailure, &kComWorkerFailure})
        if (text == *t) return Failure::Link;
    if (text == MainTexts::EnterTimeout) return channelOperation ? Failure::Channel : Failure::Link;
    for (const QString* t : {&ClbrTexts::EnterTimeout, &chantext::kParamEnterTimeout, &chantext::kWriteTimeout})
        if (text == *t) return Failure::Channel;
    return text == chantext::kLeaveTimeout ? Failure::ChannelLeave : Failure::None;
}

Device::Device(zelksim::Line& line, zelksim::Responder& responder) : line_(line), responder_(responder)
{
    responder_.onRequest([this](const std::vector<uint8_t>& pdu) { return OnRequest(pdu); });
}

Device::~Device()
{
    responder_.onRequest({});
}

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
        if (line_.type(p) == zelksim::kTypeKAN3) setPoints_[p] = {};
    }
}

void Device::Silence(int requests)
{
    std::lock_guard lock(mutex_);
    silence_ = requests;
    if (requests > 0) answeredInRow_ = 0;
}

void Device::Unanswering(int position)
{
    std::lock_guard lock(mutex_);
    unanswering_ = position;
}

void Device::LineFailed()
{
    std::lock_guard lock(mutex_);
    answeredInRow_ = 0;
    closing_ = true;
}

void Device::BoxUp(const QString& text, Failure failure, int position)
{
    if (failure == Failure::None) return;
    std::lock_guard lock(mutex_);
    ++(failure == Failure::Link ? linkBoxes_ : channelBoxes_);
    const bool leftBefore = failure == Failure::Channel && silence_ == 0 && answeredInRow_ >= kAnsweringLine;
    watch_ = {text, failure, position, leftBefore, {}};
    note(QStringLiteral("device: watching the line behind the box (%1)")
             .arg(failure == Failure::Link
                      ? QStringLiteral("a failed link")
                      : QStringLiteral("a failed channel operation, position %1%2")
                            .arg(position)
                            .arg(leftBefore ? QStringLiteral(", left before the box") : QString())));
}

void Device::BoxDown()
{
    std::lock_guard lock(mutex_);
    watch_ = {};
}

void Device::WalkWriting()
{
    std::lock_guard lock(mutex_);
    walkWriting_ = true;
    walkSeen_.reset();
}

void Device::WalkWritten(std::optional<std::pair<uint16_t, uint16_t>> asked)
{
    std::lock_guard lock(mutex_);
    walkWriting_ = false;
    // Once answered, the worker has moved on: no repetition of it comes.
    if (walkSeen_ && walkSeenAnswered_) walkWrite_.reset();
    else walkWrite_ = walkSeen_ ? walkSeen_ : asked;
}

void Device::OutputWritten(uint16_t reg, uint16_t value, bool answered, bool carriedOut)
{
    const std::pair<uint16_t, uint16_t> write{reg, value};
    bool walk = walkWriting_;
    if (walkWriting_) {
        walkSeen_ = write;
        walkSeenAnswered_ = answered;
    } else if (walkWrite_ == write) {
        walk = true;
        if (answered) walkWrite_.reset();
    }
    if (walk) asked_[reg].insert(value);
    for (auto& [position, setPoint] : setPoints_) {
        if (reg != line_.layout(position).outStart + kKan3SetPoint) continue;
        const uint16_t held = line_.reg(reg);
        if (walk) {
            if (carriedOut) setPoint = {{}, true};
        } else if (InService(position)) {
            // The calibration drives it: what it held before is owed until given back.
            if (!setPoint.owed) setPoint.owed = held;
            if (carriedOut) setPoint.walkWrote = false;
        } else {
            // The program's own write, through the target the write-value dialog writes through.
            const uint16_t due = setPoint.owed.value_or(held);
            if (value != due)
                fault(QStringLiteral("the program wrote %1 on its own to position %2 (KAN-3), output O+%3 (register %4), "
                                     "where %5")
                          .arg(value)
                          .arg(position)
                          .arg(kKan3SetPoint)
                          .arg(Hex(reg))
                          .arg(setPoint.owed ? QStringLiteral("it owed %1, what the block held before a calibration drove it")
                                                   .arg(due)
                                             : QStringLiteral("nothing was owed: the block held %1%2")
                                                   .arg(held)
                                                   .arg(setPoint.walkWrote
                                                            ? QStringLiteral(", which the walk wrote through the "
                                                                             "write-value dialog")
                                                            : QString())));
            if (carriedOut && setPoint.owed) {
                ++givenBack_;
                setPoint = {};
            }
        }
    }
}

bool Device::OnRequest(const std::vector<uint8_t>& pdu)
{
    std::lock_guard lock(mutex_);
    const bool silent = silence_ > 0;
    if (silent) --silence_;
    const bool carriedOut = !std::exchange(closing_, false);
    const bool write = pdu.size() >= 3 && pdu[0] == 16;
    const bool answered = !silent && !(write && unanswering_ >= 0 && OutputPosition(Word(pdu, 1)) == unanswering_);
    answeredInRow_ = answered ? answeredInRow_ + 1 : 0;
    if (write && pdu.size() == 8 && Word(pdu, 3) == 1 && OutputPosition(Word(pdu, 1)) >= 0)
        OutputWritten(Word(pdu, 1), Word(pdu, 6), answered, carriedOut);
    if (watch_.failure == Failure::None) return answered;
    ++requestsBehind_;
    const QString request = watch_.failure == Failure::Link ? Describe(pdu) : OperationRequest(pdu);
    if (request.isEmpty()) return answered;
    watch_.requests.push_back(request);
    if (watch_.requests.size() <= kRequestsInFlight) return answered;
    QStringList requests;
    for (const QString& r : watch_.requests) requests << r;
    fault(QStringLiteral("%1 requests reached the line while the box \"%2\" was up: %3")
              .arg(watch_.requests.size())
              .arg(watch_.text, requests.join(QStringLiteral("; "))));
}

QString Device::OperationRequest(const std::vector<uint8_t>& pdu) const
{
    if (!pdu.empty() && pdu[0] == 16) {
        // The block's leave is what the operation owes it, the box or no box.
        const std::vector<uint16_t> words = Written(pdu);
        if (words == std::vector<uint16_t>{0, CmdLeave} || words == std::vector<uint16_t>{CmdLeave}) return {};
        return Describe(pdu);
    }
    if (!watch_.leftBefore || !InService(watch_.position)) return {};
    return Describe(pdu) + QStringLiteral(" while position %1 was in its service mode").arg(watch_.position);
}

QString Device::Describe(const std::vector<uint8_t>& pdu) const
{
    if (pdu.size() < 5) return QStringLiteral("function %1").arg(pdu.empty() ? 0 : pdu[0]);
    const uint16_t start = Word(pdu, 1), count = Word(pdu, 3);
    if (pdu[0] == 3) return QStringLiteral("read %1 x%2 (%3)").arg(Hex(start)).arg(count).arg(Where(start));
    if (pdu[0] != 16) return QStringLiteral("function %1 at %2").arg(pdu[0]).arg(Hex(start));
    QStringList words;
    for (uint16_t w : Written(pdu)) words << Hex(w);
    return QStringLiteral("write %1 = %2 (%3)").arg(Hex(start), words.join(QLatin1Char(' ')), Where(start));
}

QString Device::Where(uint16_t reg) const
{
    if (reg >= zelksim::kRegMode) return QStringLiteral("the leading block's %1").arg(Hex(reg));
    for (int p = 0; p < zelksim::kPositions; ++p) {
        const zelksim::SlotLayout l = line_.layout(p);
        if (reg >= l.inStart && reg < l.inStart + l.inCount)
            return QStringLiteral("position %1, I+%2").arg(p).arg(reg - l.inStart);
        if (reg >= l.outStart && reg < l.outStart + l.outCount)
            return QStringLiteral("position %1, O+%2").arg(p).arg(reg - l.outStart);
    }
    return reg == 0 ? QStringLiteral("the heartbeat") : QStringLiteral("no position");
}

int Device::OutputPosition(uint16_t reg) const
{
    for (int p = 0; p < zelksim::kPositions; ++p) {
        const zelksim::SlotLayout l = line_.layout(p);
        if (reg >= l.outStart && reg < l.outStart + l.outCount) return p;
    }
    return -1;
}

bool Device::InService(int position) const
{
    bool service = false;
    if (position < 0 || position >= zelksim::kPositions) return false;
    line_.withBlock(position, [&](zelksim::Block& b) {
        if (auto* pair = dynamic_cast<zelksim::PairBlock*>(&b)) service = pair->inService();
        else if (auto* kan3 = dynamic_cast<zelksim::Kan3Block*>(&b)) service = kan3->inService();
    });
    return service;
}

QStringList Device::EndCheck()
{
    std::lock_guard lock(mutex_);
    QStringList wrong;
    if (const uint16_t mode = line_.reg(zelksim::kRegMode); mode != mode_)
        wrong << QStringLiteral("0x0880 = %1: the block is not in working mode (%2)").arg(mode).arg(mode_);
    if (const uint16_t v = line_.reg(zelksim::kReg0881); v != own0881_)
        wrong << QStringLiteral("0x0881 = %1: the block's own value is %2").arg(Hex(v), Hex(own0881_));
    for (int p = 0; p < zelksim::kPositions; ++p) {
        const uint16_t type = line_.type(p);
        if (type == 0) continue;
        ++positionsChecked_;
        const QString block = QStringLiteral("position %1 (%2)").arg(p).arg(BlockName(type));
        if (InService(p)) wrong << block + QStringLiteral(" is left in its service mode (calibration or parameters)");
        // The command outputs of a block with a service side hold the leave once one was made.
        std::map<int, uint16_t> leave;
        line_.withBlock(p, [&](zelksim::Block& b) {
            if (dynamic_cast<zelksim::PairBlock*>(&b)) leave = {{0, 0}, {1, CmdLeave}};
            else if (dynamic_cast<zelksim::Kan3Block*>(&b)) leave = {{8, CmdLeave}};
        });
        const zelksim::SlotLayout l = line_.layout(p);
        if (const auto setPoint = setPoints_.find(p); setPoint != setPoints_.end() && setPoint->second.owed) {
            const uint16_t reg = uint16_t(l.outStart + kKan3SetPoint), v = line_.reg(reg);
            if (v != *setPoint->second.owed)
                wrong << block + QStringLiteral(": output O+%1 (register %2) holds %3, which a calibration set; the %4 it "
                                                "held before was never given back")
                                     .arg(kKan3SetPoint)
                                     .arg(Hex(reg))
                                     .arg(v)
                                     .arg(*setPoint->second.owed);
        }
        for (int k = 0; k < l.outCount; ++k) {
            const uint16_t reg = uint16_t(l.outStart + k);
            const uint16_t v = line_.reg(reg);
            ++registersChecked_;
            // An output that was none at the start is one of a line written since: it starts from 0.
            const auto start = startOutputs_.find(reg);
            const uint16_t held = start == startOutputs_.end() ? 0 : start->second;
            const std::set<uint16_t>& asked = asked_[reg];
            if (v == held || asked.count(v) || (leave.count(k) && leave[k] == v)) continue;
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
    return wrong;
}

QString Device::Summary() const
{
    std::lock_guard lock(mutex_);
    return QStringLiteral("device: %1 failure boxes watched (%2 link, %3 channel), %4 requests behind them; %5 set-points "
                          "the program gave back checked against what the block held; at the end 0x0880, 0x0881, %6 "
                          "positions and %7 outputs checked")
        .arg(linkBoxes_ + channelBoxes_)
        .arg(linkBoxes_)
        .arg(channelBoxes_)
        .arg(requestsBehind_)
        .arg(givenBack_)
        .arg(positionsChecked_)
        .arg(registersChecked_);
}

} // namespace walker
