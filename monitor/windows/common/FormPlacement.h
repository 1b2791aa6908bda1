#pragma once

#include <QString>

#include <cstdint>

class QWidget;

// Window placement in the settings key, in twips: section + "Top", "Left"
// and "Height". A position more than 100 twips off the screen is centred on
// that axis and the corrected position written back.
void LoadFormPosition(QWidget *window, const QString &section);
void SaveFormPosition(QWidget *window, const QString &section);
void SaveFormHeight(QWidget *window, const QString &section);
// False (and the height unchanged) when the stored height is not a number.
bool LoadFormHeight(QWidget *window, const QString &section);

// Makes a window translucent: 0 done, 1 Alpha outside 0..255, 2 a failure
// while applying it, 3 not done on this Windows version.
std::int32_t MakeTranslucent(QWidget *window, std::int16_t Alpha);
