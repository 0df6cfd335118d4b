#pragma once
// What a link owes the blocks of its line while it may have left them changed: the leading
// block's own 0x0881, from the entry's read until the leave has written it back, and an I/O
// block's leave (with a KAN-3's set-point output as it was before), from before a channel
// operation's first entry command until the block has left. Each is kept in the settings for
// its line (transport and address) as soon as it is owed, so that neither a lost line nor the
// end of the program loses it, and the next link on the same line gives it back.
//
// A line's records also carry what its leading block reports of its configuration (the line
// status block without its first two words): a link that finds the same configuration over
// another port takes the records of that port over, so that what one port left owed is given
// back over the other.
#include "app/link/mbsharedmemory.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// What a channel operation owes the block at a position of the line.
struct TOwedLeave {
    int Slot = 0;
    uint16_t Type = 0;                 // the block's type code: its kind tells its leave
    int Channel = 0;                   // the operation's channel: its command words carry it
    std::optional<uint16_t> SetPoint;  // KAN-3: what its set-point output O+7 held before
    // KAN-3: the set-points the operation wrote to O+7, the last one first (at most two: the last
    // may not have reached the block).
    std::vector<uint16_t> Driven;
    bool operator==(const TOwedLeave&) const = default;
};

// A channel operation's record, its channel still to be told, nothing driven yet.
inline TOwedLeave OwedLeave(int slot, uint16_t type, std::optional<uint16_t> setPoint = {})
{
    return {slot, type, 0, setPoint, {}};
}

// Records kept for a line other than the link's own, as the user is told of them.
struct TOwedElsewhere {
    QString Line;
    bool Reg0881 = false;    // the leading block's own 0x0881
    std::vector<int> Slots;  // positions owed a leave or an output
};

class TOwedLine {
public:
    // A line by its transport and address.
    static QString RtuLine(const QString& comName, uint8_t rtuAddr);
    static QString TcpLine(const QString& ipAddr);

    explicit TOwedLine(QString line);
    const QString& Line() const { return line_; }

    // Called by the link worker. The entry has read 0x0881 (host order) and goes on to write the
    // service value: a value of the block's own is kept before that. Records that other lines keep
    // for a block of the same configuration (status: the line status block the entry read) become
    // this line's first. Returns what the leave is to write back: the value read or, where the
    // block holds the service value, what an earlier link left owed; the service value itself when
    // nothing is (OwnValueUnknown).
    uint16_t Read0881(uint16_t value, const TMbLineStatus& status);
    // Called by the link worker: the leave has written back what Read0881 returned.
    void Written0881();
    // The link read the service value and nothing was owed: the block's own value is unknown.
    bool OwnValueUnknown() const { return unknown_.load(); }
    // The block's own 0x0881 as kept for this line, none when nothing is owed.
    std::optional<uint16_t> Owed0881() const;

    // From now on a channel operation may leave the block at the position switched. A record the
    // position has already keeps its set-point: what the block held before that earlier operation,
    // still owed. Returns the record as kept.
    TOwedLeave OweLeave(const TOwedLeave& leave);
    // Called by the link worker before it writes a KAN-3 set-point to the position's output.
    void Drove(int slot, uint16_t setPoint);
    // The user has written the set-point output of the position: it is no longer owed its value.
    void DropSetPoint(int slot);
    // The block at the position has been given back what it was owed (or the record is dropped).
    void Settle(int slot);
    // What channel operations left owed on this line, by position.
    std::vector<TOwedLeave> Leaves() const;
    // What is kept for other lines.
    std::vector<TOwedElsewhere> KeptElsewhere() const;

private:
    QString line_;
    QString section_;  // the line's records in the settings
    std::atomic<bool> unknown_{false};
    QString identity_;                   // the configuration this link found; empty before the entry
    std::map<int, uint16_t> lastDriven_;  // per position: the set-point written last
};
