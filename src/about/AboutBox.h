#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QFrame;
class TSettings;

// The about box: product, edition, picture, the program file's version and the maker's
// web address. Created once at start and shown again and again.
class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    static constexpr const char *kProductName = "Quorvel Software Phonebook";
    static constexpr const char *kMakerAddress = "www.quorvel-software.example";

    TAboutBox(TSettings &settings, QWidget *parent = nullptr);

    // Runs the main window's help-contents command (a click on the edition name).
    std::function<void()> runHelpContents;

    QLabel *versionLabel() const { return m_version; }
    QLabel *editionLabel() const { return m_edition; }
    QLabel *linkLabel() const { return m_link; }
    QPushButton *okButton() const { return m_ok; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TSettings &m_settings;
    QFrame *m_panel;
    QLabel *m_icon;
    QLabel *m_product;
    QLabel *m_edition;
    QLabel *m_version;
    QLabel *m_notice;
    QFrame *m_buttons;
    QLabel *m_link;
    QPushButton *m_ok;
};
