// Column layout texts as the settings file may hold them (any characters, NUL included): the
// grid takes any text without hanging, keeps its widths within the columns' limits, and a
// layout it writes reads back to itself.
#include "app/grid/ex_grid.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_qt.h"

namespace {

constexpr int kColumns = 6;

TGridView& grid()
{
    static TGridView* view = [] {
        fuzz::application();
        auto* g = new TGridView;
        TGridUpdateBracket bracket(*g->Columns());
        for (int i = 0; i < kColumns; ++i)
            g->Columns()->Add();
        return g;
    }();
    return *view;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    TGridView& g = grid();
    const int columns = g.Columns()->Count();
    for (int i = 0; i < columns; ++i) {
        TCustomGridColumn* column = g.Columns()->Columns(i);
        column->SetVisible(true);
        column->SetWidth(20 + 10 * i);
    }
    const bool utf16 = in.flag();
    const std::string bytes = in.rest();
    const QString text = utf16 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()), qsizetype(bytes.size() / 2))
                               : QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    g.Columns()->SetLayout(text);
    for (int i = 0; i < columns; ++i) {
        const TCustomGridColumn* column = g.Columns()->Columns(i);
        fuzz::check(column->DefWidth() >= 0 && column->Width() >= 0, "widths are never negative");
    }
    const QString written = g.Columns()->GetLayout();
    g.Columns()->SetLayout(written);
    fuzz::check(g.Columns()->GetLayout() == written, "a written layout reads back to itself");
    return 0;
}
