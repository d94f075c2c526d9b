#include "gui/stats/archive_search_forms.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStorageInfo>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>

#include "core/common/prompts.h"
#include "core/common/texts.h"
#include "core/settings/settings.h"
#include "core/stats/archive_search.h"
#include "gui/app/shell_hooks.h"
#include "gui/app/shutdown.h"
#include "gui/common/twips.h"
#include "gui/common/window_helpers.h"

namespace {

constexpr int kStyle_Critical = 16;
constexpr int kStyle_Exclamation = 48;
constexpr int kStyle_Information = 64;
constexpr int kPath_Role = Qt::UserRole;
// More than any folder holds, so the tree shows every sub-folder.
constexpr int kAll_Folders = 1 << 30;

// Selects the box's whole text whenever it gets the focus.
class Select_On_Focus : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            auto* box = static_cast<QLineEdit*>(watched);
            QMetaObject::invokeMethod(box, [box] { box->selectAll(); }, Qt::QueuedConnection);
        }
        return false;
    }
};

// The mounted file systems, "/" first, as the roots the folder tree can show.
QStringList Mount_Points() {
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady()) roots.append(volume.rootPath());
    roots.removeDuplicates();
    std::sort(roots.begin(), roots.end());
    if (!roots.contains(QStringLiteral("/"))) roots.prepend(QStringLiteral("/"));
    return roots;
}

// The mount point a folder lies on: the longest root that holds it.
QString Drive_Of(const QString& path, const QStringList& roots) {
    QString best = QStringLiteral("/");
    for (const QString& root : roots) {
        const bool holds = root == QLatin1String("/") || path == root || path.startsWith(root + u'/');
        if (holds && root.size() > best.size()) best = root;
    }
    return best;
}

// Why a folder cannot be listed, or "" when it can.
QString Listing_Failure(const QString& path) {
    DIR* dir = opendir(QFile::encodeName(path).constData());
    if (dir) {
        closedir(dir);
        return {};
    }
    return QStringLiteral("Cannot open the folder '%1': %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
}

QTreeWidgetItem* New_Folder_Item(const QString& name, const QString& path) {
    auto* item = new QTreeWidgetItem(QStringList(name));
    item->setData(0, kPath_Role, path);
    item->setToolTip(0, path);
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return item;
}

}  // namespace

Archive_Search_Form::Archive_Search_Form(const char* object_name, QWidget* parent)
    : QWidget(parent),
      Code_Label(new QLabel(this)),
      Code_Text(new QLineEdit(this)),
      Drive1(new QComboBox(this)),
      Dir1(new QTreeWidget(this)),
      SubDir_Search_Check(new QCheckBox(this)),
      Search_Command(new QPushButton(this)),
      Esito_Ricerca_Label(new QLabel(this)),
      Esito_List(new QListWidget(this)),
      Current_Label(new QLabel(this)),
      Current_Text(new QLineEdit(this)),
      View_Command(new QPushButton(this)),
      Abort_Command(new QPushButton(this)),
      Exit_Command(new QPushButton(this)) {
    setObjectName(QLatin1String(object_name));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    Name_Controls({{Drive1, "Drive1"},
                 {Dir1, "Dir1"},
                 {SubDir_Search_Check, "SubDir_Search_Check"},
                 {Search_Command, "Search_Command"},
                 {Esito_Ricerca_Label, "Esito_Ricerca_Label"},
                 {Esito_List, "Esito_List"},
                 {View_Command, "View_Command"},
                 {Abort_Command, "Abort_Command"},
                 {Exit_Command, "Exit_Command"}});

    Set_Twips_Geometry(Drive1, 240, 960, 2775, 315);
    Set_Twips_Geometry(Dir1, 240, 1320, 2775, 2565);
    Set_Twips_Geometry(SubDir_Search_Check, 240, 3960, 2655, 375);
    Set_Twips_Geometry(Search_Command, 3120, 2040, 1215, 615);
    Set_Twips_Geometry(Esito_List, 4440, 960, 5415, 2985);
    Set_Twips_Geometry(Current_Label, 3000, 4080, 1335, 255);
    Set_Twips_Geometry(Current_Text, 4440, 4080, 5415, 285);
    Set_Twips_Geometry(View_Command, 5640, 4440, 1335, 615);
    Set_Twips_Geometry(Abort_Command, 7080, 4440, 1335, 615);
    Set_Twips_Geometry(Exit_Command, 8520, 4440, 1335, 615);
    Set_Outer_Size(this, 10035, 5235);

    Dir1->setHeaderHidden(true);
    // A deep folder's name is scrolled to sideways rather than cut to "a...".
    Dir1->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    Dir1->header()->setStretchLastSection(false);
    Dir1->setTextElideMode(Qt::ElideNone);
    Current_Label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Current_Text->setReadOnly(true);
    Current_Label->hide();
    Current_Text->hide();
    View_Command->setEnabled(false);
    Abort_Command->setEnabled(false);
    Code_Text->installEventFilter(new Select_On_Focus(Code_Text));

    SubDir_Search_Check->setText(Get_Text(541));
    Search_Command->setText(Get_Text(535));
    Esito_Ricerca_Label->setText(Get_Text(540));
    View_Command->setText(Get_Text(157));
    Abort_Command->setText(Get_Text(539));
    Exit_Command->setText(Get_Text(156));

    Drive1->addItems(Mount_Points());
    // The tree opens on the archive folder and the drive list on its file system (the process's
    // current folder when the archive folder cannot be listed).
    const bool archive_shown = !Commesse_Directory.isEmpty() && Set_Dir1_Path(QDir(Commesse_Directory).absolutePath());
    if (!archive_shown && !Set_Dir1_Path(QDir::currentPath())) Set_Dir1_Path(QStringLiteral("/"));
    Last_Drive = Drive1->currentText();

    connect(Drive1, &QComboBox::currentIndexChanged, this, [this] { Drive1_Change(); });
    connect(Dir1, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { Fill_Folder(item); });
    connect(Search_Command, &QPushButton::clicked, this, [this] { Search_Command_Click(); });
    connect(View_Command, &QPushButton::clicked, this, [this] { View_Command_Click(); });
    connect(Esito_List, &QListWidget::itemDoubleClicked, this, [this] { View_Command_Click(); });
    connect(Abort_Command, &QPushButton::clicked, this, [this] {
        Search_Aborted = true;
        Abort_Search();
    });
    connect(Exit_Command, &QPushButton::clicked, this, [this] { Unload_Form(this); });
    Install_Form_Key_Preview(this, kKeys_Esc_Only);
    Center_Form(this);
}

QString Archive_Search_Form::Dir1_Path() const {
    const QTreeWidgetItem* item = Dir1->currentItem();
    return item ? item->data(0, kPath_Role).toString() : Drive1->currentText();
}

void Archive_Search_Form::Fill_Folder(QTreeWidgetItem* item) {
    if (item->data(0, kPath_Role + 1).toBool()) return;
    item->setData(0, kPath_Role + 1, true);
    const QString path = item->data(0, kPath_Role).toString();
    QStringList names = List_Sub_Folders(Search_Folder_Base(path), kAll_Folders);
    names.sort();
    for (const QString& name : names) item->addChild(New_Folder_Item(name, Search_Folder_Base(path) + u'/' + name));
    item->setChildIndicatorPolicy(names.isEmpty() ? QTreeWidgetItem::DontShowIndicator
                                                  : QTreeWidgetItem::ShowIndicator);
}

bool Archive_Search_Form::Set_Dir1_Path(const QString& path) {
    const QString folder = QDir::cleanPath(path);
    if (!Listing_Failure(folder).isEmpty()) return false;
    QStringList roots;
    for (int i = 0; i < Drive1->count(); ++i) roots.append(Drive1->itemText(i));
    const QString drive = Drive_Of(folder, roots);
    {
        const QSignalBlocker quiet(Drive1);
        Drive1->setCurrentText(drive);
    }
    Dir1->clear();
    QTreeWidgetItem* item = New_Folder_Item(drive, drive);
    Dir1->addTopLevelItem(item);
    const QString below = folder.mid(drive.size());
    for (const QString& name : below.split(u'/', Qt::SkipEmptyParts)) {
        item->setExpanded(true);
        Fill_Folder(item);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < item->childCount() && !next; ++i)
            if (item->child(i)->text(0) == name) next = item->child(i);
        if (!next) break;  // a hidden or linked folder: the nearest folder shown above it
        item = next;
    }
    Dir1->setCurrentItem(item);
    Dir1->scrollToItem(item);
    // Sideways too, once the tree has its width: the chosen folder's name stands whole in view.
    QTimer::singleShot(0, Dir1, [this] { Show_Current_Folder_Name(); });
    return true;
}

void Archive_Search_Form::Show_Current_Folder_Name() {
    const QTreeWidgetItem* item = Dir1->currentItem();
    if (!item) return;
    QScrollBar* across = Dir1->horizontalScrollBar();
    const int left = Dir1->visualItemRect(item).left() + across->value();
    const int end = left + Dir1->fontMetrics().horizontalAdvance(item->text(0)) + Dir1->fontMetrics().averageCharWidth();
    across->setValue(std::min(left, std::max(0, end - Dir1->viewport()->width())));
}

void Archive_Search_Form::Drive1_Change() {
    const QString drive = Drive1->currentText();
    const QString failure = Listing_Failure(drive);
    if (!failure.isEmpty()) {
        Show_Message(failure, kStyle_Critical);
        const QSignalBlocker quiet(Drive1);
        Drive1->setCurrentText(Last_Drive);
        return;
    }
    Last_Drive = drive;
    Set_Dir1_Path(drive);
}

void Archive_Search_Form::Set_Busy(bool busy) {
    Current_Label->setVisible(busy);
    Current_Text->setVisible(busy);
    View_Command->setEnabled(!busy);
    Search_Command->setEnabled(!busy);
    Exit_Command->setEnabled(!busy);
    Abort_Command->setEnabled(busy);
}

void Archive_Search_Form::Search_Command_Click() {
    if (searching_) return;
    Esito_List->clear();
    if (!Code_Accepted()) {
        Select_All_Text(Code_Text);
        return;
    }
    Set_Busy(true);
    repaint();
    const QString start_folder = Dir1_Path();
    Search_Aborted = false;
    const bool include_sub_folders = SubDir_Search_Check->checkState() != Qt::Unchecked;
    {
        // Esc, the close box or the program's end while the walk runs only stop it: the window
        // goes once the walk has returned.
        Window_Use_Guard in_use(this);
        Exit_Blocking_Work work([this] {
            Search_Aborted = true;
            Abort_Search();
        });
        searching_ = true;
        Run_Search(start_folder, include_sub_folders);
        searching_ = false;
        Set_Busy(false);
        if (!Search_Aborted && Esito_List->count() == 0) Report_Nothing_Found();
        if (Esito_List->count() > 0) Esito_List->setCurrentRow(0);
    }
}

void Archive_Search_Form::View_Command_Click() {
    const QString path = Selected_File();
    if (path.isEmpty()) return;
    if (Hooks().Open_File_Viewer) Hooks().Open_File_Viewer(QStringLiteral("Show_File"), path, false);
}

void Archive_Search_Form::closeEvent(QCloseEvent* event) {
    if (searching_) {
        Search_Aborted = true;
        Abort_Search();
        Unload_Form(this);
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void Archive_Search_Form::Let_Events_In() {
    QApplication::processEvents();
    if (!Search_Aborted && !Is_Form_Loaded(objectName())) {
        Search_Aborted = true;
        Abort_Search();
    }
}

void Archive_Search_Form::Show_Current(const QString& text) {
    Current_Text->setText(text);
    Current_Text->repaint();
}

void Archive_Search_Form::Add_Found(const QString& path) {
    // The list shows a long path's end; its tooltip holds the whole path.
    auto* item = new QListWidgetItem(Listed_Path(path), Esito_List);
    item->setToolTip(path);
}

// ---- search by work-order code

struct Search_Archived_Comm::Engine {
    explicit Engine(Search_Archived_Comm* form)
        : search({[form] { form->Let_Events_In(); }, [form](const QString& text) { form->Show_Current(text); },
                  [form](const QString& path) { form->Add_Found(path); }}) {}
    Work_Order_Search search;
};

Search_Archived_Comm::Search_Archived_Comm(QWidget* parent)
    : Archive_Search_Form("Search_Archived_Comm", parent), engine_(std::make_unique<Engine>(this)) {
    Code_Label->setObjectName(QStringLiteral("Codice_Commessa_Label"));
    Code_Text->setObjectName(QStringLiteral("Codice_Commessa_Text"));
    Current_Label->setObjectName(QStringLiteral("Current_Directory_Label"));
    Current_Text->setObjectName(QStringLiteral("Current_Directory_Text"));
    Set_Twips_Geometry(Code_Label, 240, 360, 1695, 255);
    Set_Twips_Geometry(Code_Text, 2280, 360, 1815, 285);
    Set_Twips_Geometry(Esito_Ricerca_Label, 4440, 600, 3495, 255);
    setWindowTitle(Get_Text(538));
    Code_Label->setText(Get_Text(132));
    Current_Label->setText(Get_Text(542));
}

Search_Archived_Comm::~Search_Archived_Comm() = default;

const QStringList& Search_Archived_Comm::Found_Files() const { return engine_->search.Found_Files(); }

bool Search_Archived_Comm::Code_Accepted() {
    if (!Code_Text->text().isEmpty()) return true;
    Show_Message(Get_Text(204), kStyle_Exclamation);
    return false;
}

void Search_Archived_Comm::Run_Search(const QString& start_folder, bool include_sub_folders) {
    engine_->search.Run(Code_Text->text(), start_folder, include_sub_folders);
}

void Search_Archived_Comm::Abort_Search() { engine_->search.Abort(); }

void Search_Archived_Comm::Report_Nothing_Found() { Show_Message(Get_Text(246), kStyle_Information); }

QString Search_Archived_Comm::Selected_File() const {
    const int row = Esito_List->currentRow();
    return row >= 0 && row < Found_Files().size() ? Found_Files()[row] : QString();
}

// ---- search by instrument-set code

struct Search_Archived_Set::Engine {
    explicit Engine(Search_Archived_Set* form)
        : search({[form] { form->Let_Events_In(); }, [form](const QString& text) { form->Show_Current(text); },
                  [form](const QString& path) { form->Add_Found(path); }}) {}
    Set_Search search;
};

Search_Archived_Set::Search_Archived_Set(QWidget* parent)
    : Archive_Search_Form("Search_Archived_Set", parent), engine_(std::make_unique<Engine>(this)) {
    Code_Label->setObjectName(QStringLiteral("Codice_Set_Label"));
    Code_Text->setObjectName(QStringLiteral("Codice_Set_Text"));
    Current_Label->setObjectName(QStringLiteral("Current_File_Label"));
    Current_Text->setObjectName(QStringLiteral("Current_File_Text"));
    Set_Twips_Geometry(Code_Label, 240, 360, 1695, 255);
    Set_Twips_Geometry(Code_Text, 2040, 360, 2175, 255);
    Set_Twips_Geometry(Esito_Ricerca_Label, 4440, 600, 2655, 255);
    // Thirteen letters or digits, each required, in upper case; "_" marks a place not filled.
    Code_Text->setInputMask(QStringLiteral(">NNNNNNNNNNNNN;_"));
    setWindowTitle(Get_Text(543));
    Code_Label->setText(Get_Text(109));
    Current_Label->setText(Get_Text(544));
}

Search_Archived_Set::~Search_Archived_Set() = default;

const QString& Search_Archived_Set::Found_File() const { return engine_->search.Found_File(); }

bool Search_Archived_Set::Code_Accepted() {
    if (Code_Text->hasAcceptableInput()) return true;
    Show_Message(Get_Text(204), kStyle_Exclamation);
    return false;
}

void Search_Archived_Set::Run_Search(const QString& start_folder, bool include_sub_folders) {
    engine_->search.Run(Code_Text->text(), start_folder, include_sub_folders);
}

void Search_Archived_Set::Abort_Search() { engine_->search.Abort(); }

void Search_Archived_Set::Report_Nothing_Found() { Show_Message(Get_Text(545), kStyle_Information); }

QString Search_Archived_Set::Selected_File() const { return Esito_List->count() > 0 ? Found_File() : QString(); }

// ---- menu commands

namespace {

template <typename Form>
Form* Show_Single() {
    for (QWidget* form : Loaded_Forms()) {
        if (auto* open = qobject_cast<Form*>(form)) {
            Form_Frame(open)->show();
            open->activateWindow();
            return open;
        }
    }
    auto* window = new Form();
    Show_In_Main_Area(window);
    return window;
}

}  // namespace

Search_Archived_Comm* Show_Search_Archived_Comm() { return Show_Single<Search_Archived_Comm>(); }
Search_Archived_Set* Show_Search_Archived_Set() { return Show_Single<Search_Archived_Set>(); }
