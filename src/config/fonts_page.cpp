/*
 * Lets the user choose display fonts, reader colours and header colours, and shows the result at
 * once in two samples and a small reader window. The choices go into working copies of the
 * State.Data fields, with a second set of copies kept as the page opened. Buttons change a working
 * copy and call Redraw, which reads only the working copies and the controls. Store compares the
 * two sets and writes just the differences, so nothing chosen here touches State.Data earlier.
 */
#include "config/fonts_page.h"

#include "app/settings.h"
#include "platform/log_font_qfont.h"
#include "read/color_read_wnd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kFontsHelp = 1114;
constexpr int kEffectsId = 116;
constexpr char kPreviewText[] = "Hello Sam,\r\n\r\n"
                                "SS> Did the new packet arrive?\r\n"
                                "SS> It was due on Monday.\r\n\r\n"
                                "It came this morning, with *all* the replies.\r\n";

// White text on black gives "background-color: #000000; color: #ffffff;", the form a Qt style
// sheet reads.
QString SheetColours(Rgb32 back, Rgb32 text) {
    return QStringLiteral("background-color: %1; color: %2;")
        .arg(ToColour(back).name(), ToColour(text).name());
}

} // namespace

// The Initial members are copied from the working ones, so the class must go on declaring them
// after those: members are initialised in the order of declaration, not in the order written here.
TFontsPage::TFontsPage(AppState &state, const NotebookDialogs &dialogs, QWidget *parent)
    : TConfigPage(state, dialogs, QStringLiteral("OPT_FONTS"), kFontsHelp, parent),
      EntryFonts{state.Data.MsgListFont, state.Data.ConfListFont, state.Data.Font2, state.Data.AnsiFont},
      TextFont(state.Data.TextFont), HeaderFont(state.Data.Font3), TextColours(state.Data.TextColours),
      Background(state.Data.ReaderBackColour), HeaderColours(state.Data.TextStyle),
      InitialEntryFonts(EntryFonts), InitialTextFont(TextFont), InitialHeaderFont(HeaderFont),
      InitialTextColours(TextColours), InitialBackground(Background), InitialHeaderColours(HeaderColours) {
    if (!Page)
        return;
    BindCheck(kEffectsId, &Config::DoEffects);
    Entries = Control<QComboBox>(kEntriesId);
    Sample = Control<QLabel>(kSampleId);
    HeaderSample = Control<QLabel>(kHeaderSampleId);
    if (Entries) {
        // The order of these names is the index into EntryFonts and into the field table in Store.
        // Index 2, "Write Window", is Font2 in both; a new name needs its place in all three and
        // in the Entry enum.
        Entries->addItems({QStringLiteral("Quick Message List"), QStringLiteral("Conference List"),
                           QStringLiteral("Write Window"), QStringLiteral("ANSI Window")});
        // Connected after the names are added, so filling the box does not set off a redraw; the
        // call at the end of the constructor makes the first one.
        connect(Entries, &QComboBox::currentIndexChanged, this, [this] { Redraw(); });
    }
    if (QWidget *frame = Control<QWidget>(kPreviewId)) {
        auto *layout = new QVBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        PreviewWnd = new ColorReadWnd(frame);
        layout->addWidget(PreviewWnd);
    }
    if (auto *effects = Control<QCheckBox>(kEffectsId))
        connect(effects, &QCheckBox::toggled, this, [this] { Redraw(); });

    // Ties a button to its action and a redraw. The redraw also follows a cancelled dialog, where
    // it shows the same values again.
    const auto onClick = [this](int id, std::function<void()> action) {
        if (auto *button = Control<QPushButton>(id))
            connect(button, &QPushButton::clicked, this, [this, action] {
                action();
                Redraw();
            });
    };
    onClick(kEntryFontId, [this] { ChooseEntryFont(); });
    onClick(kTextFontId, [this] { ChooseFont(TextFont); });
    onClick(kHeaderFontId, [this] { ChooseFont(HeaderFont); });
    onClick(kTextColourId, [this] { ChooseColour(TextColours[0]); });
    onClick(kQuoteColourId, [this] { ChooseColour(TextColours[1]); });
    onClick(kBackgroundId, [this] { ChooseColour(Background); });
    onClick(kHeaderBackId, [this] { ChooseColour(HeaderColours[0]); });
    onClick(kHeaderTextId, [this] { ChooseColour(HeaderColours[1]); });
    Redraw();
}

void TFontsPage::ChooseEntryFont() {
    // The index is -1 while nothing is selected, which must not reach the array.
    if (Entries && Entries->currentIndex() >= 0)
        ChooseFont(EntryFonts[size_t(Entries->currentIndex())]);
}

// Changes the working copy it is handed. On cancel there is no conversion back from QFont, so the
// font stays exactly as it was and Store sees no difference.
void TFontsPage::ChooseFont(LogFont &font) {
    if (const std::optional<QFont> chosen = Dialogs.ChooseFont(this, LogFontToQFont(font)))
        font = QFontToLogFont(*chosen);
}

void TFontsPage::ChooseColour(Rgb32 &colour) {
    if (const std::optional<QColor> chosen = Dialogs.ChooseColour(this, ToColour(colour)))
        colour = ToRgb32(*chosen);
}

void TFontsPage::Redraw() {
    if (Sample && Entries && Entries->currentIndex() >= 0)
        Sample->setFont(LogFontToQFont(EntryFonts[size_t(Entries->currentIndex())]));
    if (HeaderSample) {
        HeaderSample->setFont(LogFontToQFont(HeaderFont));
        HeaderSample->setStyleSheet(SheetColours(HeaderColours[0], HeaderColours[1]));
    }
    if (PreviewWnd) {
        // The switch is read from the check box, not from the configuration, so the preview
        // follows a tick that is not stored yet.
        auto *effects = Control<QCheckBox>(kEffectsId);
        PreviewWnd->SetPreviewFont(LogFontToQFont(TextFont));
        PreviewWnd->SetPreviewText(TextColours[0]);
        PreviewWnd->SetPreviewQuote(TextColours[1]);
        PreviewWnd->SetBackground(Background);
        PreviewWnd->SetEffects(effects && effects->isChecked());
        // The sample text is put in anew once the fonts and colours are set.
        PreviewWnd->Clear();
        PreviewWnd->AddText(QByteArray(kPreviewText));
        PreviewWnd->Finish();
    }
}

void TFontsPage::Store() {
    TConfigPage::Store();
    CfgData &data = State.Data;
    LogFont *fields[kEntryCount] = {&data.MsgListFont, &data.ConfListFont, &data.Font2, &data.AnsiFont};
    // Fonts and colours the user did not choose again stay as they are.
    const auto put = [this](auto &field, const auto &chosen, const auto &initial) {
        // Compared with the value at opening, not with the field, so a font changed and then
        // chosen back counts as unchanged. Changed is set for fonts and colours only; the effects
        // switch is stored by the bindings and does not raise it.
        if (chosen != initial) {
            field = chosen;
            Changed = true;
        }
    };
    for (int i = 0; i < kEntryCount; ++i)
        put(*fields[i], EntryFonts[size_t(i)], InitialEntryFonts[size_t(i)]);
    put(data.TextFont, TextFont, InitialTextFont);
    put(data.Font3, HeaderFont, InitialHeaderFont);
    // The text and quote colours are compared and stored as one pair: a new quote colour alone
    // writes both, the text colour with its old value.
    put(data.TextColours, TextColours, InitialTextColours);
    put(data.ReaderBackColour, Background, InitialBackground);
    put(data.TextStyle, HeaderColours, InitialHeaderColours);
}
