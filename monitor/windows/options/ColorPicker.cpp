/*
 * Keeps one process-wide colour picker, by default one that opens the standard colour dialog.
 * setInstance swaps in another picker and returns the previous one; a null picker brings back the
 * dialog one.
 */
#include "monitor/windows/options/ColorPicker.h"

#include <QColorDialog>

namespace {

class DialogPicker final : public ColorPicker {
public:
    std::optional<std::int32_t> pick(std::int32_t colour, QWidget *parent) override
    {
        // Colours are packed with red in the low byte, green next and blue above, so red 0x12,
        // green 0x34 and blue 0x56 arrive as 0x563412.
        const QColor initial(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
        const QColor chosen = QColorDialog::getColor(initial, parent);
        // A cancelled dialog gives an invalid colour, which is reported as no choice.
        if (!chosen.isValid())
            return std::nullopt;
        return std::int32_t(chosen.blue()) * 65536 + chosen.green() * 256 + chosen.red();
    }
};

std::shared_ptr<ColorPicker> &current()
{
    static std::shared_ptr<ColorPicker> picker = std::make_shared<DialogPicker>();
    return picker;
}

} // namespace

ColorPicker &ColorPicker::instance() { return *current(); }

std::shared_ptr<ColorPicker> ColorPicker::setInstance(std::shared_ptr<ColorPicker> picker)
{
    std::shared_ptr<ColorPicker> previous = current();
    current() = picker ? std::move(picker) : std::make_shared<DialogPicker>();
    return previous;
}
