// The settings panel's controls with their start states and built-in Hungarian texts, page
// by page, and the row of page buttons above the pages.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "localization/ui/FileDialogSpec.h"
#include "settings/ui/SettingsUnit.h"
#include "util/ui/Bytes.h"

namespace orv {
namespace {

// Left offset in pixels for a check box that refines the one above it, as cbResultIfUnclean and
// cbDontCacheHarddisk do.
constexpr int kIndent = 16;
// Serves both as the height of a page button and as the step from one row of buttons to the next,
// so rows touch without overlapping.
constexpr int kTabHeight = 22;

// Every control here is made through this helper. The parent owns the new widget and deletes it,
// so the panel's raw pointers need no cleanup of their own. The object name is more than a label:
// Slider looks up its option by it, so renaming a control can cut it off from its option.
template <typename Widget>
Widget* Named(QWidget* parent, const char* name) {
  auto* widget = new Widget(parent);
  widget->setObjectName(QLatin1String(name));
  return widget;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& text) {
  auto* box = Named<QCheckBox>(parent, name);
  box->setText(text);
  return box;
}

QLabel* Text(QWidget* parent, const char* name, const QString& text) {
  auto* label = Named<QLabel>(parent, name);
  label->setText(text);
  return label;
}

// Starts without text; the width of 40 pixels is reserved up front, and right alignment keeps the
// value at the row's edge as its length changes.
QLabel* ValueLabel(QWidget* parent, const char* name) {
  auto* label = Named<QLabel>(parent, name);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setMinimumWidth(40);
  return label;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
  auto* button = Named<QPushButton>(parent, name);
  button->setText(text);
  return button;
}

// A track bar over its option's range.
QSlider* Slider(QWidget* parent, const char* name, int page_step, int tick, int position,
                QSlider::TickPosition ticks = QSlider::TicksBelow) {
  auto* slider = Named<QSlider>(parent, name);
  slider->setOrientation(Qt::Horizontal);
  // The lookup result is dereferenced at once, so the name must belong to a control that has an
  // entry among the options. Add the option before adding a slider for it here.
  const OptionSpec& option = *OptionOfControl(name);
  // The range has to come before the value: a fresh QSlider runs from 0 to 99 and would clamp a
  // position outside that.
  slider->setRange(option.min, option.max);
  slider->setPageStep(page_step);
  slider->setTickInterval(tick);
  slider->setTickPosition(ticks);
  // Clamped by Qt to the option's range, so a start position beyond it ends up at the nearest
  // limit.
  slider->setValue(position);
  return slider;
}

// A drop-down list whose long entries do not widen the page.
template <typename Combo = QComboBox>
Combo* List(QWidget* parent, const char* name, const QStringList& entries, bool editable) {
  // The template argument lets the drive list be a DriveComboBox while sharing this setup with the
  // plain lists.
  auto* combo = Named<Combo>(parent, name);
  combo->setEditable(editable);
  // Without this, pressing Enter on typed text would append that text to the list as a new entry.
  if (editable) combo->setInsertPolicy(QComboBox::NoInsert);
  // Filling an empty combo box makes its first entry current; a list that should start with no
  // choice has to reset the index afterwards, as comboCache does.
  combo->addItems(entries);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // The size hint now follows this count of characters instead of the longest entry. Callers may
  // set another count, as comboChannels does with 2 and comboCache with 6.
  combo->setMinimumContentsLength(4);
  return combo;
}

// Lays widgets side by side as one line of the page. stretch_before is the position of the widget
// that the free space goes in front of: with two widgets, 1 pushes the second to the right edge, 0
// pushes both there, 2 or more leaves both at the left, and -1 adds no stretch. The page layout
// owns the row, which is returned so that callers can adjust stretch factors.
QHBoxLayout* Row(QVBoxLayout* page, std::initializer_list<QWidget*> widgets, int indent = 0,
                 int stretch_before = -1) {
  auto* row = new QHBoxLayout;
  row->setSpacing(4);
  if (indent > 0) row->addSpacing(indent);
  int index = 0;
  for (QWidget* widget : widgets) {
    // The comparison uses the position before the increment, so after the loop index equals the
    // number of widgets.
    if (index++ == stretch_before) row->addStretch(1);
    row->addWidget(widget);
  }
  // Reached with a true condition only when the position lies past the last widget; the default -1
  // never qualifies.
  if (stretch_before >= index) row->addStretch(1);
  page->addLayout(row);
  return row;
}

QVBoxLayout* PageLayout(QWidget* page) {
  // Constructing the layout with the page installs it there, so widgets added later are placed and
  // resized with the page.
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(6, 4, 6, 4);
  layout->setSpacing(2);
  return layout;
}

}  // namespace

// Creates the whole widget tree: the frame, one button per page, then the stack with the pages,
// and finally the geometry. Captions, object names, buttons and stacked pages all follow the order
// of the Page enum, so a new page has to be inserted at the same position in each of them.
void TSettingsForm::BuildControls() {
  panelMain = Named<QFrame>(this, "panelMain");
  auto* frame = static_cast<QFrame*>(panelMain);
  frame->setFrameShape(QFrame::Panel);
  frame->setFrameShadow(QFrame::Raised);
  // The frame has a fixed size and no layout of its own; LayOutTabs places the buttons and the
  // page stack inside it by hand.
  frame->setGeometry(0, 0, kClientWidth, kClientHeight);

  pageButtons = new QButtonGroup(this);
  pageButtons->setExclusive(true);
  // An ampersand marks the letter that works with Alt as a shortcut; the last caption has none.
  const QString captions[kPageCount] = {QStringLiteral("&Video"),       QStringLiteral("&Audio"),
                                        QStringLiteral("&Betűkészlet"), QStringLiteral("&Egyéb"),
                                        QStringLiteral("&Hálózat"),     QStringLiteral("Info")};
  const char* tab_names[kPageCount] = {"tabVideo", "tabAudio",   "tabFont",
                                       "tabOther", "tabNetwork", "tabInfo"};
  for (int page = 0; page < kPageCount; ++page) {
    QPushButton* tab = Button(panelMain, tab_names[page], captions[page]);
    tab->setFlat(true);
    tab->setCheckable(true);
    // Reachable with the Tab key, but a mouse click on a page button does not take the keyboard
    // focus from the control being used.
    tab->setFocusPolicy(Qt::TabFocus);
    tab->setAttribute(Qt::WA_Hover);
    // The page number becomes the button's id in the group, so a button can be turned back into
    // its page and the reverse.
    pageButtons->addButton(tab, page);
    tabPages[page] = tab;
  }
  PageControl1 = Named<QStackedWidget>(panelMain, "PageControl1");
  // The pages are built without a parent and the stack takes ownership here. Their index is the
  // order of these calls, which must match the Page enum.
  PageControl1->addWidget(BuildVideoPage());
  PageControl1->addWidget(BuildAudioPage());
  PageControl1->addWidget(BuildFontPage());
  PageControl1->addWidget(BuildOtherPage());
  PageControl1->addWidget(BuildNetworkPage());
  PageControl1->addWidget(BuildInfoPage());
  // The stack already shows its first page once that is added; this only brings the exclusive
  // button group in line with it.
  tabPages[kVideo]->setChecked(true);
  // Must come last, since it measures the button captions and sets the geometry of PageControl1.
  LayOutTabs();
}

// Positions are computed from the current captions and font, so they hold only until either
// changes; after that this has to run again. Every run starts from the top left corner and does
// not depend on the previous one.
void TSettingsForm::LayOutTabs() {
  // Tabs flow into as many rows as their texts need; the pages take the rest.
  constexpr int kMargin = 2;
  int x = kMargin;
  int y = kMargin;
  for (QPushButton* tab : tabPages) {
    // The shortcut marks are not drawn as characters, so they are dropped before measuring.
    const QString text = QString(tab->text()).remove(QLatin1Char('&'));
    // The text gets 14 pixels of padding, with 36 as the smallest width: a text of 40 pixels gives
    // 54, one of 10 gives 36 rather than 24.
    const int width = std::max(36, tab->fontMetrics().horizontalAdvance(text) + 14);
    // Buttons may reach x = 245. One of width 50 at x = 200 would end at 250, so it moves to x = 2
    // in the next row. The first test keeps a button that is too wide for any row from leaving an
    // empty row above it.
    if (x > kMargin && x + width > kClientWidth - kMargin) {
      x = kMargin;
      y += kTabHeight;
    }
    tab->setGeometry(x, y, width, kTabHeight);
    x += width + 1;
  }
  // One row of buttons gives top = 2 + 22 + 2 = 26 and a page height of 313 - 26 - 2 = 285; a
  // second row moves top to 48 and leaves 263.
  const int top = y + kTabHeight + 2;
  PageControl1->setGeometry(kMargin, top, kClientWidth - 2 * kMargin,
                            kClientHeight - top - kMargin);
}

QWidget* TSettingsForm::BuildVideoPage() {
  auto* page = Named<QWidget>(nullptr, "pageVideo");
  QVBoxLayout* layout = PageLayout(page);
  // Qt's default Tab key order follows the order of creation, so controls are created in the order
  // in which they appear on the page.
  cbDoubleBuffer = Check(page, "cbDoubleBuffer", QStringLiteral("Dupla buferelés"));
  cbDri = Check(page, "cbDri", QStringLiteral("Direct rendering"));
  cbEq2 = Check(page, "cbEq2", QStringLiteral("Grafikus ekvalizer (fényerő stb.)"));
  cbPostProcessing =
      Check(page, "cbPostProcessing", QStringLiteral("Post processing (képjavítás)"));
  cbPostProcessing->setToolTip(QStringLiteral("(nagyon lassú lehet direct rendering-el)"));
  cbYUY2 = Check(page, "cbYUY2", QStringLiteral("YUY2-es colorspace használata"));
  cbExpand = Check(page, "cbExpand", QStringLiteral("Kép kibővítése fekete sávval"));
  cbPanScan = Check(page, "cbPanScan", QStringLiteral("PanScan emuláció"));
  labelPanScan = ValueLabel(page, "labelPanScan");
  // The value and its slider start disabled to match the unchecked cbPanScan; LoadFromOptions
  // later runs the enable rules.
  labelPanScan->setEnabled(false);
  tbPanScan = Slider(page, "tbPanScan", 10, 10, 49);
  tbPanScan->setEnabled(false);
  cbDisableScrSaver = Check(page, "cbDisableScrSaver", QStringLiteral("Képernyővédő kikapcsolása"));
  cbTransparency = Check(page, "cbTransparency", QStringLiteral("Átlátszó ORV ablak"));
  for (QWidget* w : {cbDoubleBuffer, cbDri, cbEq2, cbPostProcessing, cbYUY2, cbExpand}) {
    layout->addWidget(w);
  }
  Row(layout, {cbPanScan, labelPanScan}, 0, 1);
  layout->addWidget(tbPanScan);
  layout->addWidget(cbDisableScrSaver);
  layout->addWidget(cbTransparency);
  // Takes up the height that is left, so the controls stay together at the top instead of
  // spreading over the page.
  layout->addStretch(1);
  return page;
}

QWidget* TSettingsForm::BuildAudioPage() {
  auto* page = Named<QWidget>(nullptr, "pageAudio");
  QVBoxLayout* layout = PageLayout(page);
  cbNormalize = Check(page, "cbNormalize", QStringLiteral("Hang normalizálása"));
  cbSetChannels = Check(page, "cbSetChannels", QStringLiteral("Csatornák száma"));
  comboChannels = List(page, "comboChannels",
                       {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                        QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")},
                       false);
  comboChannels->setMinimumContentsLength(2);
  comboChannels->setEnabled(false);
  cbDolbySurroundDecode =
      Check(page, "cbDolbySurroundDecode", QStringLiteral("Dolby Surround dekódolása"));
  cbSubChannel = Check(page, "cbSubChannel", QStringLiteral("Sub-woofer emuláció (B+J csatorna)"));
  Label9 = Text(page, "Label9", QStringLiteral("(5.1-es hang esetén kapcsold ki)"));
  Label9->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  cbExtraStereo = Check(page, "cbExtraStereo", QStringLiteral("Extra sztereó"));
  tbExtraStereo = Slider(page, "tbExtraStereo", 5, 5, 25);
  tbExtraStereo->setEnabled(false);
  Label3 = Text(page, "Label3", QStringLiteral("Ezek nem minden hangártyával működnek:"));
  cbEqualizer = Check(page, "cbEqualizer", QStringLiteral("Ekvalizer"));
  btnShowEQ = Button(page, "btnShowEQ", QStringLiteral("Beállít"));
  btnShowEQ->setEnabled(false);
  // Mixing profiles are not defined yet: the pair is kept, hidden, for its stored options.
  cbCustomChannelMapping =
      Check(page, "cbCustomChannelMapping", QStringLiteral("Saját AC3 csatorna-mixelés"));
  // An explicitly hidden widget stays hidden when its page is shown, and layouts skip it, so the
  // row added for this pair below does not show on the page.
  cbCustomChannelMapping->setVisible(false);
  comboCustomChannelMapping = List(page, "comboCustomChannelMapping", {}, false);
  comboCustomChannelMapping->setVisible(false);
  comboCustomChannelMapping->setEnabled(false);

  layout->addWidget(cbNormalize);
  Row(layout, {cbSetChannels, comboChannels}, 0, 1);
  layout->addWidget(cbDolbySurroundDecode);
  layout->addWidget(cbSubChannel);
  // A stretch in front of the only widget moves this note to the right, under the sub-woofer
  // switch it qualifies.
  Row(layout, {Label9}, 0, 0);
  layout->addWidget(cbExtraStereo);
  layout->addWidget(tbExtraStereo);
  layout->addWidget(Label3);
  Row(layout, {cbEqualizer, btnShowEQ}, 0, 1);
  Row(layout, {cbCustomChannelMapping, comboCustomChannelMapping});
  layout->addStretch(1);
  return page;
}

QWidget* TSettingsForm::BuildFontPage() {
  auto* page = Named<QWidget>(nullptr, "pageFont");
  QVBoxLayout* layout = PageLayout(page);
  Label4 = Text(page, "Label4", QStringLiteral("Betűtípus (alapértelmezett: üres)"));
  comboFont = List(page, "comboFont", {}, false);
  edFont = Named<QLineEdit>(page, "edFont");
  Label4->setBuddy(edFont);
  btnBrowseFont = Button(page, "btnBrowseFont", QStringLiteral("Tallóz"));
  cbFontScale = Check(page, "cbFontScale", QStringLiteral("Betűtípus méret"));
  // On this page the check boxes start disabled together with their sliders, unlike cbPanScan or
  // cbExtraStereo, which can be ticked from the start.
  cbFontScale->setEnabled(false);
  labelFontScale = ValueLabel(page, "labelFontScale");
  labelFontScale->setEnabled(false);
  tbFontScale = Slider(page, "tbFontScale", 1, 5, 1);
  tbFontScale->setEnabled(false);
  cbSubFontOutline = Check(page, "cbSubFontOutline", QStringLiteral("Betű szegélyméret"));
  cbSubFontOutline->setEnabled(false);
  tbSubFontOutline = Slider(page, "tbSubFontOutline", 2, 1, 2);
  tbSubFontOutline->setEnabled(false);
  cbSubFontBlur = Check(page, "cbSubFontBlur", QStringLiteral("Betűszegély elmosás"));
  cbSubFontBlur->setEnabled(false);
  tbSubFontBlur = Slider(page, "tbSubFontBlur", 2, 1, 2);
  tbSubFontBlur->setEnabled(false);
  Label5 = Text(page, "Label5", QStringLiteral("Sub kódolás:"));
  // The default first, so that it can be chosen again after another.
  QStringList code_pages{FromBytes(kDefaultSubtitleCodePage)};
  for (const char* name :
       {"iso-8859-1", "iso-8859-2", "iso-8859-3", "iso-8859-5", "iso-8859-6", "iso-8859-7",
        "iso-8859-8", "iso-8859-9", "iso-8859-10", "iso-8859-13", "iso-8859-14", "iso-8859-15",
        "iso-8859-16", "koi-8", "cp1251", "chinese", "utf-8", "unicode"}) {
    code_pages << QLatin1String(name);
  }
  // Editable, so a code page that is not listed can be typed in.
  comboSubCp = List(page, "comboSubCp", code_pages, true);
  comboSubCp->setEditText(code_pages.front());
  FontDialog = new FileDialogSpec(this, "FontDialog",
                                  QStringLiteral("Válaszd ki betűtípust. Csak TrueType/OpenType "
                                                 "jó! (*.TTF)"));
  // Descriptions and their patterns alternate between the bars, and semicolons separate patterns.
  // Both letter cases are listed for file systems that tell them apart; the last pair shows all
  // files.
  FontDialog->filter = QStringLiteral("TrueType, OpenType|*.ttf;*.TTF;*.otf;*.OTF|*|*");

  layout->addWidget(Label4);
  layout->addWidget(comboFont);
  Row(layout, {edFont, btnBrowseFont});
  Row(layout, {cbFontScale, labelFontScale}, 0, 1);
  layout->addWidget(tbFontScale);
  layout->addWidget(cbSubFontOutline);
  layout->addWidget(tbSubFontOutline);
  layout->addWidget(cbSubFontBlur);
  layout->addWidget(tbSubFontBlur);
  // The stretch goes to item 1, the combo box, which takes the width beside its label. This index
  // is right only because the row has no indent or stretch, either of which would count as an item
  // of its own.
  Row(layout, {Label5, comboSubCp})->setStretch(1, 1);
  layout->addStretch(1);
  return page;
}

QWidget* TSettingsForm::BuildOtherPage() {
  auto* page = Named<QWidget>(nullptr, "pageOther");
  QVBoxLayout* layout = PageLayout(page);
  // The doubled ampersand in the caption shows as a single one; a lone one would become a shortcut
  // mark.
  cbAutostartDragDrop =
      Check(page, "cbAutostartDragDrop", QStringLiteral("Automatikus lejátszás Drag&&Drop"));
  cbAutostartCmd =
      Check(page, "cbAutostartCmd", QStringLiteral("Automatikus lejátszás parancssor"));
  cbOneInstance = Check(page, "cbOneInstance", QStringLiteral("Egyszerre 1 példány futhat"));
  cbResume = Check(page, "cbResume", QStringLiteral("Folytatás ott, ahol abbamaradt"));
  cbCaptureOutput = Check(page, "cbCaptureOutput", QStringLiteral("MPlayer kimenet átirányítás"));
  cbCaptureOutput->setVisible(false);
  cbShowResult = Check(page, "cbShowResult", QStringLiteral("MPlayer kimenet-ablak látszik"));
  cbShowResult->setEnabled(false);
  cbResultIfUnclean = Check(page, "cbResultIfUnclean", QStringLiteral("Csak ha hiba történt"));
  cbResultIfUnclean->setEnabled(false);
  Label6 = Text(page, "Label6", QStringLiteral("DVD meghajtó:"));
  // Needs the derived type, whose showPopup override lets the panel react when the list opens.
  comboDVDDrive = List<DriveComboBox>(page, "comboDVDDrive", {}, false);
  Label10 = Text(page, "Label10", QStringLiteral("MPlayer prioritás:"));
  labelPriority = ValueLabel(page, "labelPriority");
  tbPriority = Slider(page, "tbPriority", 1, 1, 0, QSlider::TicksBothSides);
  Label10->setBuddy(tbPriority);
  btnFileAssoc = Button(page, "btnFileAssoc", QStringLiteral("Fájltípusok"));
  btnSetKeys = Button(page, "btnSetKeys", QStringLiteral("Billentyű&k"));

  for (QWidget* w : {cbAutostartDragDrop, cbAutostartCmd, cbOneInstance, cbResume}) {
    layout->addWidget(w);
  }
  // The capture switch is hidden; it shares the place of the output window's switch.
  auto* shared = new QHBoxLayout;
  shared->addWidget(cbCaptureOutput);
  shared->addWidget(cbShowResult);
  layout->addLayout(shared);
  // The indent marks this box as a refinement of the output window's switch above it.
  Row(layout, {cbResultIfUnclean}, kIndent);
  Row(layout, {Label6, comboDVDDrive})->setStretch(1, 1);
  Row(layout, {Label10, labelPriority}, 0, 1);
  layout->addWidget(tbPriority);
  Row(layout, {btnFileAssoc, btnSetKeys});
  layout->addStretch(1);
  return page;
}

QWidget* TSettingsForm::BuildNetworkPage() {
  auto* page = Named<QWidget>(nullptr, "pageNetwork");
  QVBoxLayout* layout = PageLayout(page);
  LabelProxy = Text(page, "LabelProxy", QStringLiteral("HTTP Proxy (szerver:port)"));
  edProxy = Named<QLineEdit>(page, "edProxy");
  cbCache = Check(page, "cbCache", QStringLiteral("Gyorsítótár (kbyte)"));
  QStringList sizes;
  // Doubles from 64 up to and including 32768, which gives ten entries.
  for (int size = 64; size <= 32768; size *= 2) sizes << QString::number(size);
  comboCache = List(page, "comboCache", sizes, true);
  // Adding the entries made 64 current; this clears the choice and the edit field, so no size is
  // shown until one is set.
  comboCache->setCurrentIndex(-1);
  comboCache->setMinimumContentsLength(6);
  comboCache->setEnabled(false);
  cbDontCacheHarddisk =
      Check(page, "cbDontCacheHarddisk", QStringLiteral("Merevlemez esetén nincs gyorsítótár"));
  // Ticked although it is disabled, so its start state is already on when the cache is first
  // enabled.
  cbDontCacheHarddisk->setChecked(true);
  cbDontCacheHarddisk->setEnabled(false);

  layout->addWidget(LabelProxy);
  layout->addWidget(edProxy);
  Row(layout, {cbCache, comboCache}, 0, 1);
  Row(layout, {cbDontCacheHarddisk}, kIndent);
  layout->addStretch(1);
  return page;
}

QWidget* TSettingsForm::BuildInfoPage() {
  auto* page = Named<QWidget>(nullptr, "pageInfo");
  QVBoxLayout* layout = PageLayout(page);
  HTMLabel1 = Named<QLabel>(page, "HTMLabel1");
  HTMLabel1->setTextFormat(Qt::RichText);
  HTMLabel1->setWordWrap(true);
  // These flags replace the label's defaults: links can be followed by mouse and keyboard, but the
  // text cannot be selected. As opening external links is not switched on, the label only signals
  // an activated link and leaves opening it to the panel.
  HTMLabel1->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // Works on a copy of the palette, so it has to be set back on the label. It fixes the link
  // colour regardless of the desktop theme.
  QPalette links = HTMLabel1->palette();
  links.setColor(QPalette::Link, Qt::blue);
  HTMLabel1->setPalette(links);
  Label7 = Text(page, "Label7", QStringLiteral("Nyelv:"));
  comboLang = List(page, "comboLang", {}, false);
  Label7->setBuddy(comboLang);

  layout->addWidget(HTMLabel1);
  // Placed between the text and the language row, this stretch keeps the language choice at the
  // bottom of the page however long the text is.
  layout->addStretch(1);
  Row(layout, {Label7, comboLang})->setStretch(1, 1);
  return page;
}

}  // namespace orv
