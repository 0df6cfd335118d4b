#pragma once
// What a link owes the blocks of its line while it may have left them changed: the leading
// block's own 0x0881, from the entry's read until the leave has written it back, and an I/O
// block's leave (with a KAN-3's set-point output as it was before), from before a channel
// operation's first entry command until the block has left. Each is kept in the settings for
// its line (transport and address) as soon as it is owed, so that neither a lost line nor the
// end of the program loses it, and the next link on the same line gives it back.
#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

// What a channel operation owes the block at a position of the line.
struct TOwedLeave {
    int Slot = 0;
    uint16_t Type = 0;                 // the block's type code: its kind tells its leave
    std::optional<uint16_t> SetPoint;  // KAN-3: what its set-point output O+7 held before
    bool operator==(const TOwedLeave&) const = default;
};

class TOwedLine {
public:
    // A line by its transport and address.
    static QString RtuLine(const QString& comName, uint8_t rtuAddr);
    static QString TcpLine(const QString& ipAddr);

    explicit TOwedLine(QString line);
    const QString& Line() const { return line_; }

    // Called by the link worker. The entry has read 0x0881 (host order) and goes on to write the
    // service value: a value of the block's own is kept before that. Returns what the leave is
    // to write back: the value read or, where the block holds the service value, what an earlier
    // link on this line left owed; the service value itself when nothing is (OwnValueUnknown).
    uint16_t Read0881(uint16_t value);
    // Called by the link worker: the leave has written back what Read0881 returned.
    void Written0881();
    // The link read the service value and nothing was owed: the block's own value is unknown.
    bool OwnValueUnknown() const { return unknown_.load(); }
    // The block's own 0x0881 as kept for this line, none when nothing is owed.
    std::optional<uint16_t> Owed0881() const;

    // From now on a channel operation may leave the block at the position switched. A record the
    // position has already keeps its set-point: what the block held before that earlier operation.
    void OweLeave(const TOwedLeave& leave);
    // The block at the position has been given back what it was owed (or the record is dropped).
    void Settle(int slot);
    // What channel operations left owed on this line, by position.
    std::vector<TOwedLeave> Leaves() const;

private:
    QString line_;
    QString section_;  // the line's records in the settings
    std::atomic<bool> unknown_{false};
};
