// The main window's controls at their designed places (logical pixels at 96 dpi), with
// their built-in Hungarian texts, and its actions.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTreeView>

#include "app/HistoryCombo.h"
#include "app/MainUnit.h"
#include "localization/ui/FileDialogSpec.h"
#include "playlist/ui/PlaylistModel.h"

namespace orv {
namespace {

// Builds the main window's actions and its fixed layout, and sets the order in which Tab visits
// the controls. Small helpers create a widget under a parent, name it and position it in the
// parent's coordinates, and the window's members keep the pointers while Qt's parent ownership
// deletes the objects. BuildActions has to run before BuildControls, because the buttons read
// their action's text and state as they are made. SetTabOrder comes last, since it links widgets
// that BuildControls creates.
template <typename Widget>
Widget* Place(QWidget* parent, const char* name, int left, int top, int width = -1,
              int height = -1) {
  auto* widget = new Widget(parent);
  widget->setObjectName(QLatin1String(name));
  // A negative width means position only: the widget keeps its own size and the height argument is
  // ignored. PlaceText relies on this and sizes the widget afterwards.
  if (width < 0) {
    widget->move(left, top);
  } else {
    widget->setGeometry(left, top, width, height);
  }
  return widget;
}

// Labels and check boxes take the width their text needs, like auto-sized controls.
template <typename Widget>
Widget* PlaceText(QWidget* parent, const char* name, const QString& text, int left, int top) {
  auto* widget = Place<Widget>(parent, name, left, top);
  widget->setText(text);
  // Must come after setText, because the size is computed from the text present now. A text set
  // later does not resize the widget by itself.
  widget->adjustSize();
  return widget;
}

// A push button that shows and triggers an action, following its text, state and visibility.
QPushButton* PlaceButton(QWidget* parent, const char* name, QAction* action, int left, int top,
                         int width, int height) {
  auto* button = Place<QPushButton>(parent, name, left, top, width, height);
  // Where the button was designed to be, for fitting it to a longer text later.
  button->setProperty("designedWidth", width);
  // The right edge is in the parent's coordinates. For btnStart it is 392 + 73 = 465, the edge
  // btnSettings and btnHelp share.
  button->setProperty("designedRight", left + width);
  // Copies everything from the action, so a text, enabled state or visibility set directly on the
  // button lasts only until the action next changes. Change the action to make it stick.
  const auto follow = [button, action] {
    button->setText(action->text());
    button->setEnabled(action->isEnabled());
    button->setVisible(action->isVisible());
  };
  // The changed signal reports later changes only, so the first copy is made by hand. It is also
  // what hides btnStop from the beginning, as ActionStop is already invisible by then.
  follow();
  QObject::connect(action, &QAction::changed, button, follow);
  // Clicks go through the action, so a button, a menu entry and a shortcut of the same action all
  // end in one triggered signal.
  QObject::connect(button, &QPushButton::clicked, action, [action] { action->trigger(); });
  return button;
}

// An editable list that accepts values outside its entries. NoInsert keeps typed text from being
// added to the list.
QComboBox* PlaceList(QWidget* parent, const char* name, const QStringList& entries, int left,
                     int top, int width) {
  auto* combo = Place<QComboBox>(parent, name, left, top, width, 21);
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->addItems(entries);
  // Adding entries to an empty combo box selects the first one. Resetting the index to -1 leaves
  // the field blank until a value is chosen or typed.
  combo->setCurrentIndex(-1);
  return combo;
}

// A sunken separator line. Its 457 pixels from x = 8 end at 465, leaving the same 8 pixel margin
// on both sides of the 473 pixel window. Both lines carry the same object name, so a lookup by
// name cannot tell them apart.
QFrame* Bevel(QWidget* parent, int left, int top) {
  auto* line = Place<QFrame>(parent, "Bevel", left, top, 457, 2);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

}  // namespace

void TORVMainForm::BuildActions() {
  const auto action = [this](const char* name, const QString& text) {
    auto* a = new QAction(text, this);
    a->setObjectName(QLatin1String(name));
    // Qt honours an action's shortcut only once the action belongs to a widget. Being a child of
    // the window is not enough, so F11 depends on this call.
    addAction(a);
    return a;
  };
  ActionStart = action("ActionStart", QStringLiteral("&Start"));
  ActionStop = action("ActionStop", QStringLiteral("&Megállít"));
  ActionStop->setVisible(false);
  ActionBrowseFile = action("ActionBrowseFile", QStringLiteral("Tallóz"));
  ActionBrowseSub = action("ActionBrowseSub", QStringLiteral("Tallóz"));
  ActionSettings = action("ActionSettings", QStringLiteral("&Beállítások ->"));
  ActionShowResultWindow = action("ActionShowResultWindow", QStringLiteral("Output"));
  ActionShowResultWindow->setShortcut(Qt::Key_F11);
  // With application scope F11 also works while another window of the program has the focus, such
  // as the output window.
  ActionShowResultWindow->setShortcutContext(Qt::ApplicationShortcut);
  ActionPlToggle = action("ActionPlToggle", QStringLiteral("&Playlist"));
  ActionPlAdd = action("ActionPlAdd", QStringLiteral("+"));
  ActionPlDel = action("ActionPlDel", QStringLiteral("-"));
  ActionPlUp = action("ActionPlUp", QStringLiteral("Fel"));
  ActionPlDown = action("ActionPlDown", QStringLiteral("Le"));
  ActionPlClear = action("ActionPlClear", QStringLiteral("Lista &Törlése"));
  ActionPlLoad = action("ActionPlLoad", QStringLiteral("Lista &Betöltése..."));
  ActionPlSave = action("ActionPlSave", QStringLiteral("Lista &Mentése..."));
  ActionPlSaveRelative =
      action("ActionPlSaveRelative", QStringLiteral("Lista mentése &relatívan..."));
}

void TORVMainForm::BuildControls() {
  // The media tabs are drawn as buttons; the controls of all three tabs live under them and
  // the selected tab decides which are visible.
  tcMediaPanel = Place<QWidget>(this, "tcMediaPanel", 8, 8, 457, 89);
  // Positions inside tcMediaPanel are relative to it, and it sits at 8, 8: x = 384 here is x = 392
  // in the window.
  tcMedia = Place<QTabBar>(tcMediaPanel, "tcMedia", 0, 0, 457, 22);
  tcMedia->setDrawBase(false);
  tcMedia->setExpanding(false);
  tcMedia->setDocumentMode(true);
  for (const QString& title :
       {QStringLiteral("Media fájl"), QStringLiteral("DVD"), QStringLiteral("DVD mappából")}) {
    // The order fixes the tab indexes: 0 is a media file, 1 a DVD and 2 a DVD from a folder.
    tcMedia->addTab(title);
  }
  comboFile = Place<HistoryCombo>(tcMediaPanel, "comboFile", 0, 24, 377, 21);
  btnSelFile = PlaceButton(tcMediaPanel, "btnSelFile", ActionBrowseFile, 384, 22, 73, 25);
  Label2 = PlaceText<QLabel>(tcMediaPanel, "Label2", QStringLiteral("Felirat"), 0, 50);
  comboSub = Place<HistoryCombo>(tcMediaPanel, "comboSub", 0, 66, 377, 21);
  btnSelSub = PlaceButton(tcMediaPanel, "btnSelSub", ActionBrowseSub, 384, 64, 73, 25);
  Label1 = PlaceText<QLabel>(tcMediaPanel, "Label1", QStringLiteral("DVD Title:"), 0, 33);
  QStringList titles;
  for (int i = 1; i <= 16; ++i) titles << QString::number(i);
  comboTitle = PlaceList(tcMediaPanel, "comboTitle", titles, 80, 30, 105);
  // Sets only the text; the current index stays -1. Code that wants the title must read the text,
  // not the index.
  comboTitle->setEditText(QStringLiteral("1"));
  const QStringList languages = {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr"),
                                 QStringLiteral("it"), QStringLiteral("cz"), QStringLiteral("pl"),
                                 QStringLiteral("sk"), QStringLiteral("hu"), QStringLiteral("zh")};
  Label5 = PlaceText<QLabel>(tcMediaPanel, "Label5", QStringLiteral("Hangsáv nyelv"), 296, 33);
  comboALang = PlaceList(tcMediaPanel, "comboALang", languages, 384, 30, 73);
  Label6 = PlaceText<QLabel>(tcMediaPanel, "Label6", QStringLiteral("Felirat nyelv"), 296, 61);
  comboSLang = PlaceList(tcMediaPanel, "comboSLang", languages, 384, 58, 73);
  Label7 = PlaceText<QLabel>(tcMediaPanel, "Label7", QStringLiteral("DVD mappa:"), 0, 61);
  comboDVDFolder = Place<HistoryCombo>(tcMediaPanel, "comboDVDFolder", 80, 58, 145, 21);
  // This action has no member and is not added to the window. The window still owns it as its
  // parent, and the button takes its text and state from it.
  auto* browse_folder = new QAction(QStringLiteral("Tallóz"), this);
  btnSelDVDFolder = PlaceButton(tcMediaPanel, "btnSelDVDFolder", browse_folder, 232, 56, 57, 25);

  Bevel(this, 8, 96);
  Label3 = PlaceText<QLabel>(this, "Label3", QStringLiteral("MPlayer extra paraméterek"), 8, 112);
  comboParams = Place<HistoryCombo>(this, "comboParams", 8, 128, 377, 21);
  btnSettings = PlaceButton(this, "btnSettings", ActionSettings, 392, 128, 73, 25);

  cbFullscreen =
      PlaceText<QCheckBox>(this, "cbFullscreen", QStringLiteral("&Teljes képernyő"), 8, 160);
  cbShutdown = PlaceText<QCheckBox>(this, "cbShutdown",
                                    QStringLiteral("Gép leállítása lejátszás után"), 112, 160);
  cbCustomVolume =
      PlaceText<QCheckBox>(this, "cbCustomVolume", QStringLiteral("Alap hangerő"), 288, 160);
  // Has no text yet to size it by, so it gets a fixed box. Right alignment keeps the number's last
  // digit in place whatever its length.
  lVolume = Place<QLabel>(this, "lVolume", 420, 160, 37, 17);
  lVolume->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lVolume->setEnabled(false);
  tbVolume = Place<QSlider>(this, "tbVolume", 288, 176, 177, 25);
  tbVolume->setOrientation(Qt::Horizontal);
  tbVolume->setRange(0, 255);
  tbVolume->setPageStep(30);
  // Marks fall at 0, 64, 128 and 192; the next would be 256, just past the range.
  tbVolume->setTickInterval(64);
  tbVolume->setTickPosition(QSlider::TicksBelow);
  // Slider and number start disabled to match cbCustomVolume, which starts unticked.
  tbVolume->setEnabled(false);
  cbLoop = PlaceText<QCheckBox>(this, "cbLoop", QStringLiteral("Ismétlés"), 8, 184);
  cbOnTop = PlaceText<QCheckBox>(this, "cbOnTop", QStringLiteral("Ablakok mindig felül"), 112, 184);
  cbIdx = PlaceText<QCheckBox>(this, "cbIdx", QStringLiteral("idx újraszámolás"), 8, 208);
  cbAspect = PlaceList(this, "cbAspect", {QString(), QStringLiteral("4:3"), QStringLiteral("16:9")},
                       112, 208, 57);
  Label8 = PlaceText<QLabel>(this, "Label8", QStringLiteral("Film képarány"), 176, 212);
  auto* read_me = new QAction(QStringLiteral("Olvassel!"), this);
  btnHelp = PlaceButton(this, "btnHelp", read_me, 400, 208, 65, 25);

  Bevel(this, 8, 240);
  btnPlaylist = PlaceButton(this, "btnPlaylist", ActionPlToggle, 8, 256, 73, 25);
  btnAddPlaylist = PlaceButton(this, "btnAddPlaylist", ActionPlAdd, 88, 256, 33, 25);
  btnDelPlaylist = PlaceButton(this, "btnDelPlaylist", ActionPlDel, 128, 256, 33, 25);
  btnPlaylistUp = PlaceButton(this, "btnPlaylistUp", ActionPlUp, 168, 256, 33, 25);
  btnPlaylistDown = PlaceButton(this, "btnPlaylistDown", ActionPlDown, 208, 256, 33, 25);
  btnStop = PlaceButton(this, "btnStop", ActionStop, 304, 256, 75, 25);
  btnStart = PlaceButton(this, "btnStart", ActionStart, 392, 256, 73, 25);
  // Qt presses a default button on Enter only inside a QDialog. This window is a plain QWidget, so
  // keyPressEvent has to handle the key.
  btnStart->setDefault(true);

  // The top, 288, equals kCollapsedHeight, so a window of that height cuts the panel off exactly.
  // The bottom is 288 + 161 = 449, which leaves 9 pixels within kExpandedHeight. Move the panel
  // and those constants together.
  panelPlaylist = Place<QFrame>(this, "panelPlaylist", 8, 288, 457, 161);
  panelPlaylist->setFrameShape(QFrame::Panel);
  panelPlaylist->setFrameShadow(QFrame::Sunken);
  playlistModel = new PlaylistModel(playlist_, this);
  // Inset by one pixel on each side, 457 - 2 by 161 - 2, so that the panel's sunken frame stays
  // visible around the list.
  lbPlaylist = Place<QTreeView>(panelPlaylist, "lbPlaylist", 1, 1, 455, 159);
  lbPlaylist->setModel(playlistModel);
  lbPlaylist->setFrameShape(QFrame::NoFrame);
  lbPlaylist->setRootIsDecorated(false);
  // Lets the view measure one row instead of every row, which matters for long playlists. It holds
  // only while all rows have the same height.
  lbPlaylist->setUniformRowHeights(true);
  lbPlaylist->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lbPlaylist->setContextMenuPolicy(Qt::CustomContextMenu);
  // The header is the playlist's own: its sections size the two columns.
  QHeaderView* header = lbPlaylist->header();
  header->setObjectName(QStringLiteral("headerPlaylist"));
  header->setSectionsMovable(false);
  header->setMinimumSectionSize(50);
  // Sections exist only once the model is set, so the widths must follow setModel. 275 + 180 = 455
  // fills the list's width exactly.
  header->resizeSection(0, 275);
  header->resizeSection(1, 180);
  header->setStretchLastSection(false);

  pmPlaylist = new QMenu(this);
  pmPlaylist->setObjectName(QStringLiteral("pmPlaylist"));
  pmPlaylist->addAction(ActionPlClear);
  pmPlaylist->addSeparator();
  pmPlaylist->addAction(ActionPlLoad);
  pmPlaylist->addAction(ActionPlSaveRelative);
  pmPlaylist->addAction(ActionPlSave);
  // The tree reports the point in its viewport's coordinates, so the viewport must map it; mapping
  // through the tree would be off by the header's height.
  connect(lbPlaylist, &QTreeView::customContextMenuRequested, this,
          [this](const QPoint& at) { pmPlaylist->popup(lbPlaylist->viewport()->mapToGlobal(at)); });

  OpenDialog = new FileDialogSpec(this, "OpenDialog", QStringLiteral("File megnyitása"));
  OpenDialog->several = true;
  OpenSubDialog =
      new FileDialogSpec(this, "OpenSubDialog", QStringLiteral("Felirat file megnyitása"));
  // Labels and patterns alternate between the bars, and semicolons separate the patterns of one
  // entry.
  OpenSubDialog->filter = QStringLiteral(
      "Felirat fileok (*.sub;*.srt;*.txt,*.zip;*.vob)|*.sub;*.srt;*.txt;*.zip;*.vob|"
      "Minden file|*.*");
  OpenSubDialog->several = true;
  // The playlist dialogs' filters are fixed English texts.
  OpenPlDialog = new FileDialogSpec(this, "OpenPlDialog", QStringLiteral("Lista betöltése"));
  OpenPlDialog->filter = QStringLiteral(
      "Playlist files (*.mpl)|*.mpl|WinAmp Playlist (*.m3u)|*.m3u|Any file (*.*)|*.*");
  SavePlDialog = new FileDialogSpec(this, "SavePlDialog", QStringLiteral("Lista mentése"),
                                    FileDialogSpec::Kind::kSave);
  SavePlDialog->default_extension = QStringLiteral("txt");
  SavePlDialog->filter = QStringLiteral(
      "Playlist files (*.mpl)|*.mpl|WinAmp Playlist (*.m3u)|*.m3u|"
      "Windows Media Playlist (*.asx)|*.asx|Any file (*.*)|*.*");
}

// Links neighbours in one chain, first to last. The check boxes run down each column:
// cbFullscreen, cbLoop and cbIdx at x = 8, then the column at x = 112. Fields of all three media
// tabs can share the chain because Tab skips hidden and disabled widgets.
void TORVMainForm::SetTabOrder() {
  QWidget* const order[] = {
      tcMedia,        comboFile,       btnSelFile, comboSub,    btnSelSub,      comboTitle,
      comboDVDFolder, btnSelDVDFolder, comboALang, comboSLang,  comboParams,    btnSettings,
      cbFullscreen,   cbLoop,          cbIdx,      cbShutdown,  cbOnTop,        cbAspect,
      cbCustomVolume, tbVolume,        btnHelp,    btnPlaylist, btnAddPlaylist, btnDelPlaylist,
      btnPlaylistUp,  btnPlaylistDown, lbPlaylist, btnStop,     btnStart};
  // Stops one short of the end because each step also reads the next entry: 29 widgets make 28
  // links.
  for (size_t i = 0; i + 1 < std::size(order); ++i) {
    setTabOrder(order[i], order[i + 1]);
  }
}

}  // namespace orv
