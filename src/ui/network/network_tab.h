#pragma once

// The network tab of the settings screen: what this till works on now, and
// the choice for the next start — a till of its own, the host that shares its
// data folder, or a client of a host's share (tested before it is saved).
// Nothing here moves the data folder of the running program.

#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

class NetworkTab : public QWidget {
    Q_OBJECT
public:
    explicit NetworkTab(QWidget* parent = nullptr);

    QRadioButton* standalone_button() const { return standalone_; }
    QRadioButton* host_button() const { return host_; }
    QRadioButton* client_button() const { return client_; }
    QStackedWidget* pages() const { return pages_; }
    QLabel* status_heading() const { return heading_; }
    QLabel* status_path() const { return path_; }
    QLabel* fallback_label() const { return fallback_; }
    QLabel* device_label() const { return device_; }
    QLineEdit* host_folder() const { return host_folder_; }
    QLineEdit* client_path() const { return client_path_; }
    QPushButton* browse_button() const { return browse_; }
    QPushButton* test_button() const { return test_; }
    QLabel* test_result() const { return result_; }
    QPushButton* save_button() const { return save_; }

    // Runs the path test on the client path and shows its result line.
    // Returns whether it passed, and its message.
    bool run_test(QString* message = nullptr);
    // Writes the chosen mode (asking first when a client's path fails its
    // test) and says that it takes effect at the next start.
    void save();

protected:
    // This computer's name and address are looked up when the tab is first shown.
    void showEvent(QShowEvent* event) override;

private:
    void show_device();
    QWidget* build_status_card();
    QWidget* build_pages();
    void show_page();
    void pick_folder();

    QString host_name_;
    QString address_;
    QButtonGroup* group_ = nullptr;
    QRadioButton* standalone_ = nullptr;
    QRadioButton* host_ = nullptr;
    QRadioButton* client_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* path_ = nullptr;
    QLabel* fallback_ = nullptr;
    QLabel* device_ = nullptr;
    QLineEdit* host_folder_ = nullptr;
    QLineEdit* client_path_ = nullptr;
    QPushButton* browse_ = nullptr;
    QPushButton* test_ = nullptr;
    QLabel* result_ = nullptr;
    QPushButton* save_ = nullptr;
    QLabel* steps_ = nullptr;
    bool device_known_ = false;
};
