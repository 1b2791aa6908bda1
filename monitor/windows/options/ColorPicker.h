#pragma once

#include <cstdint>
#include <memory>
#include <optional>

class QWidget;

// The colour dialog the options window's swatches open. Colours are the
// runtime's numbers (blue * 65536 + green * 256 + red). The real one is a
// QColorDialog; tests install their own answers.
class ColorPicker {
public:
    virtual ~ColorPicker() = default;
    // Shows the dialog starting at colour; the chosen colour, or nothing when cancelled.
    virtual std::optional<std::int32_t> pick(std::int32_t colour, QWidget *parent) = 0;

    static ColorPicker &instance();
    // Installs a picker (nullptr restores the real one); returns the previous.
    static std::shared_ptr<ColorPicker> setInstance(std::shared_ptr<ColorPicker> picker);
};
