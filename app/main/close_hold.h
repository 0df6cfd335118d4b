#pragma once
// The link's tick and the channel operations use the exchange record's objects, the plug-ins and
// the worker on the window's thread, while the boxes and dialogs they show run event loops of
// their own: a close asked from one of those loops is held, and carried out once the last of
// them has returned (the block leaving service mode first, then the window closing).
class TForm1;

class TCloseHold {
public:
    explicit TCloseHold(TForm1& form);
    ~TCloseHold();
    TCloseHold(const TCloseHold&) = delete;
    TCloseHold& operator=(const TCloseHold&) = delete;

private:
    TForm1& F;
};
