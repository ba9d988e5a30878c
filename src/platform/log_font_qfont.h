#pragma once
#include <QFont>

#include "platform/log_font.h"

// Heights: a negative lfHeight is the character height in pixels, a positive one the cell height;
// both become the pixel size, and the way back always gives the negative form. lfWidth maps to the
// stretch that makes the average character that wide; 0 keeps the face's own proportions.
QFont LogFontToQFont(const LogFont &logFont);
LogFont QFontToLogFont(const QFont &font);
