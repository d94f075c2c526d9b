#pragma once
// The two archive search windows, twins of one design: a code box, a folder chooser (the mounted
// file systems above a folder tree), the sub-folder switch, the result list and View, Interrupt and
// Close. Search_Archived_Comm finds cycle files by work-order code; Search_Archived_Set finds the
// sterilizer work-order file that lists an instrument-set code.

#include <QString>
#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class Archive_Search_Form : public QWidget {
    Q_OBJECT

public:
    QLabel* Code_Label;
    QLineEdit* Code_Text;
    QComboBox* Drive1;
    QTreeWidget* Dir1;
    QCheckBox* SubDir_Search_Check;
    QPushButton* Search_Command;
    QLabel* Esito_Ricerca_Label;
    QListWidget* Esito_List;
    QLabel* Current_Label;
    QLineEdit* Current_Text;
    QPushButton* View_Command;
    QPushButton* Abort_Command;
    QPushButton* Exit_Command;

    QString Last_Drive;
    bool Search_Aborted = false;

    // The folder the search starts from: the one chosen in the folder tree.
    QString Dir1_Path() const;
    // Points the folder tree at a folder (its drive chosen, the tree opened down to it). false when
    // the folder cannot be listed; the tree is then left as it was.
    bool Set_Dir1_Path(const QString& path);

    void Search_Command_Click();
    void View_Command_Click();
    // True while a search walks the tree.
    bool Searching() const { return searching_; }

protected:
    Archive_Search_Form(const char* object_name, QWidget* parent);
    void closeEvent(QCloseEvent* event) override;

    // The search proper between the window's busy and idle states.
    virtual bool Code_Accepted() = 0;
    virtual void Run_Search(const QString& start_folder, bool include_sub_folders) = 0;
    virtual void Abort_Search() = 0;
    virtual void Report_Nothing_Found() = 0;
    virtual QString Selected_File() const = 0;

    // Lets events in during a walk; an unloaded window stops its walk.
    void Let_Events_In();
    void Show_Current(const QString& text);
    void Add_Found(const QString& path);

private:
    void Drive1_Change();
    void Show_Current_Folder_Name();
    void Fill_Folder(QTreeWidgetItem* item);
    void Set_Busy(bool busy);

    bool searching_ = false;
};

class Search_Archived_Comm : public Archive_Search_Form {
    Q_OBJECT

public:
    explicit Search_Archived_Comm(QWidget* parent = nullptr);
    ~Search_Archived_Comm() override;

    const QStringList& Found_Files() const;

protected:
    bool Code_Accepted() override;
    void Run_Search(const QString& start_folder, bool include_sub_folders) override;
    void Abort_Search() override;
    void Report_Nothing_Found() override;
    QString Selected_File() const override;

private:
    struct Engine;
    std::unique_ptr<Engine> engine_;
};

class Search_Archived_Set : public Archive_Search_Form {
    Q_OBJECT

public:
    explicit Search_Archived_Set(QWidget* parent = nullptr);
    ~Search_Archived_Set() override;

    const QString& Found_File() const;

protected:
    bool Code_Accepted() override;
    void Run_Search(const QString& start_folder, bool include_sub_folders) override;
    void Abort_Search() override;
    void Report_Nothing_Found() override;
    QString Selected_File() const override;

private:
    struct Engine;
    std::unique_ptr<Engine> engine_;
};

// The menu commands: show the open window of that kind, or a new one as a child of the main window.
Search_Archived_Comm* Show_Search_Archived_Comm();
Search_Archived_Set* Show_Search_Archived_Set();
