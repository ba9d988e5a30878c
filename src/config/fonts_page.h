#pragma once
#include "config/config_page.h"
#include "platform/log_font.h"

#include <array>

class ColorReadWnd;
class QComboBox;
class QLabel;

// "OPT_FONTS": the display fonts, the reader's text font and colours, the header's font and colours.
class TFontsPage : public TConfigPage {
public:
    static constexpr int kEntriesId = 121;
    static constexpr int kSampleId = 557;
    static constexpr int kEntryFontId = 558;
    static constexpr int kTextFontId = 550;
    static constexpr int kHeaderFontId = 551;
    static constexpr int kTextColourId = 552;
    static constexpr int kQuoteColourId = 553;
    static constexpr int kBackgroundId = 554;
    static constexpr int kHeaderBackId = 555;
    static constexpr int kHeaderTextId = 556;
    static constexpr int kPreviewId = 115;
    static constexpr int kHeaderSampleId = 560;

    TFontsPage(AppState &state, const NotebookDialogs &dialogs, QWidget *parent = nullptr);

    void Store() override;
    // After the store: whether a font or colour changed, so the display fonts are made again.
    bool FontsChanged() const { return Changed; }
    ColorReadWnd *Preview() const { return PreviewWnd; }

private:
    enum Entry { kMsgList, kConfList, kWrite, kAnsi, kEntryCount };
    void ChooseEntryFont();
    void ChooseFont(LogFont &font);
    void ChooseColour(Rgb32 &colour);
    void Redraw();

    std::array<LogFont, kEntryCount> EntryFonts;
    LogFont TextFont;
    LogFont HeaderFont;
    std::array<Rgb32, 2> TextColours{};
    Rgb32 Background = 0;
    std::array<Rgb32, 2> HeaderColours{};
    // As the page opened: only a value chosen anew is stored.
    std::array<LogFont, kEntryCount> InitialEntryFonts;
    LogFont InitialTextFont;
    LogFont InitialHeaderFont;
    std::array<Rgb32, 2> InitialTextColours{};
    Rgb32 InitialBackground = 0;
    std::array<Rgb32, 2> InitialHeaderColours{};
    QComboBox *Entries = nullptr;
    QLabel *Sample = nullptr;
    QLabel *HeaderSample = nullptr;
    ColorReadWnd *PreviewWnd = nullptr;
    bool Changed = false;
};
