#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

// One label element of the calendar (the month caption, a weekday caption or
// a day cell): an opaque rectangle with a caption centred at its top, a
// position and size in twips and colours in the system's colour numbers
// (&HBBGGRR, or &H800000nn for a system colour).
class CalendarLabel final : public QWidget {
    Q_OBJECT

public:
    explicit CalendarLabel(QWidget *parent);

    float Left() const { return left_; }
    float Top() const { return top_; }
    float Width() const { return width_; }
    float Height() const { return height_; }
    // Negative sizes are taken as 0.
    void Move(float Left, float Top, float Width, float Height);

    QString Caption() const { return caption_; }
    // Raises Change when the text differs from the current caption.
    void setCaption(const QString &New_Caption);
    std::int32_t BackColor() const { return backColor_; }
    void setBackColor(std::int32_t New_BackColor);
    std::int32_t ForeColor() const { return foreColor_; }
    void setForeColor(std::int32_t New_ForeColor);

Q_SIGNALS:
    void Change();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    float left_ = 0;
    float top_ = 0;
    float width_ = 0;
    float height_ = 0;
    QString caption_;
    std::int32_t backColor_ = static_cast<std::int32_t>(0x8000000Fu);
    std::int32_t foreColor_ = static_cast<std::int32_t>(0x80000012u);
};
