#pragma once
// What a link owes the blocks of its line while it may have left them changed: the leading
// block's own 0x0881, from the entry's read until the leave has written it back, and an I/O
// block's leave (with a KAN-3's set-point output as it was before), from before a channel
// operation's first entry command until the block has left. Each is kept in the settings for
// its line (transport and address) as soon as it is owed, so that neither a lost line nor the
// end of the program loses it, and the next link on the same line gives it back.
//
// A line's records also carry what its leading block reports of its configuration (the line
// status block without its first two words). That is the list of its modules, which every cabinet
// built to one drawing shares: it tells which other lines may be the same block reached over
// another port, never that they are. Records stay with the line they were made on until the user
// says that another line reaches the same block (MoveHere).
#include "app/link/mbfunc.h"
#include "app/link/mbsharedmemory.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// KAN-3: its inputs I+1 to I+8 while it scans a channel (the channel's coefficients as it holds
// them), host order.
using TScanView = std::array<uint16_t, 8>;

// What a channel operation owes the block at a position of the line.
struct TOwedLeave {
    int Slot = 0;
    uint16_t Type = 0;                 // the block's type code: its kind tells its leave
    int Channel = 0;                   // the operation's channel: its command words carry it
    std::optional<uint16_t> SetPoint;  // KAN-3: what its set-point output O+7 held before
    // KAN-3: the set-points the operation wrote to O+7, the last one first (at most two: the last
    // may not have reached the block).
    std::vector<uint16_t> Driven;
    // KAN-3: what its inputs showed while the operation scanned, once it did.
    std::optional<TScanView> Scan;
    bool operator==(const TOwedLeave&) const = default;
};

// A channel operation's record, its channel still to be told, nothing driven yet.
inline TOwedLeave OwedLeave(int slot, uint16_t type, std::optional<uint16_t> setPoint = {})
{
    return {slot, type, 0, setPoint, {}, {}};
}

// The records kept for a line other than the link's own.
struct TOwedElsewhere {
    QString Line;
    std::optional<uint16_t> Reg0881;  // the leading block's own 0x0881
    std::vector<TOwedLeave> Leaves;
};

class TOwedLine {
public:
    // A line by its transport and address.
    static QString RtuLine(const QString& comName, uint8_t rtuAddr);
    static QString TcpLine(const QString& ipAddr);

    explicit TOwedLine(QString line);
    const QString& Line() const { return line_; }

    // Called by the link worker. The entry has read 0x0881 (host order) and goes on to write the
    // service value: a value of the block's own is kept before that. status: the line status block
    // the entry read. Returns what the leave is to write back: the value read or, where the block
    // holds the service value, what an earlier link on this line left owed; the service value
    // itself when nothing is (OwnValueUnknown).
    uint16_t Read0881(uint16_t value, const TMbLineStatus& status);
    // What the leave writes back to 0x0881 (host order): as Read0881 returned, or what records the
    // user moved here since brought.
    uint16_t Leave0881() const { return leave0881_.load(); }
    // Called by the link worker: the leave has written back Leave0881.
    void Written0881();
    // The link read the service value and nothing is owed on this line: the block's own value is
    // unknown.
    bool OwnValueUnknown() const { return unknown_.load(); }
    // The block's own 0x0881 as kept for this line, none when nothing is owed.
    std::optional<uint16_t> Owed0881() const;

    // Other lines whose records were made on a leading block that reported the configuration this
    // link's entry read: they may be this block reached over another port, or another cabinet.
    std::vector<TOwedElsewhere> SameConfiguration() const;
    // The user has said that the other line reaches this block: its records are this line's from
    // now on (what this line keeps already stays), and its 0x0881 is what the leave writes back
    // where the block holds the service value.
    void MoveHere(const QString& other);
    // What is kept for other lines.
    std::vector<TOwedElsewhere> KeptElsewhere() const;

    // From now on a channel operation may leave the block at the position switched. A record the
    // position has already keeps its set-point: what the block held before that earlier operation,
    // still owed. Returns the record as kept.
    TOwedLeave OweLeave(const TOwedLeave& leave);
    // Called by the link worker before it writes a KAN-3 set-point to the position's output.
    void Drove(int slot, uint16_t setPoint);
    // Called by the link worker as a KAN-3 at the position scans: what its inputs show.
    void Scanned(int slot, const TScanView& view);
    // The block at the position holds a value of the user's own in its set-point output: it is
    // no longer owed its value.
    void DropSetPoint(int slot);
    // The block at the position has been given back what it was owed (or the record is dropped).
    void Settle(int slot);
    // What channel operations left owed on this line, by position.
    std::vector<TOwedLeave> Leaves() const;

private:
    QString line_;
    QString section_;  // the line's records in the settings
    std::atomic<bool> unknown_{false};
    std::atomic<uint16_t> leave0881_{kServiceValue0881};
    QString identity_;                    // the configuration this link found; empty before the entry
    std::map<int, uint16_t> lastDriven_;  // per position: the set-point written last
    std::map<int, TScanView> lastScan_;   // per position: the scan's view kept last
};
