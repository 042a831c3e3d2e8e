#pragma once

#include "common/TQivSystem.h"

#include "settings/TQivAppInfo.h"

#include <QDialog>

class AppMessageBox;
class ProgramControl;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TimeEdit;

// The settings dialog "系统设置": daily upload time, the service login,
// start with the session, and the database check before each backup.
// Accepted (result 1) after a successful save when FIsFristLoad is set;
// otherwise a successful save restarts the program.
class TSetUpForm : public QDialog
{
    Q_OBJECT

public:
    TSetUpForm(AppMessageBox &messages, ProgramControl &program, const QString &programFile, QWidget *parent = nullptr);

    bool FIsFristLoad = false;
    QString OLDUserName;
    QString OLDPassword;

    QLabel *lbl2;
    TimeEdit *cxTimeEditTime;
    QLabel *lbl3;
    QLabel *lbl5;
    QLineEdit *edtUserName;
    QLabel *lbl6;
    QLineEdit *edtPassword;
    QLabel *lbl7;
    QCheckBox *chkAutoStart;
    QCheckBox *chkCheck;
    QPushButton *bbtnSave;
    QPushButton *bbtnExit;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void CreateControls();
    void FormCreate();
    void chkAutoStartClick(bool checked);
    void bbtnSaveClick();
    bool FindChange() const;
    void SaveSettings();
    void SetAutoRun(const QString &programName, const QString &programPath, bool enabled);
    QString PasswordCipherText() const;

    AppMessageBox &m_messages;
    ProgramControl &m_program;
    TQivAppInfo QivAppInfo1;
    TQivSystem systm1;
    QString m_programFile;
    bool IsChanger = false;
};
