/*
 * Returns a click handler that, on each call, builds a modal settings dialog on the stack and
 * blocks until the dialog closes. The check boxes start from fixed values and are never read, so
 * nothing the user picks outlives the call.
 */
#include "launcher/optionsdialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

std::function<void()> openOptionsDialog(QWidget *window)
{
    // Captures only the parent pointer, so each call builds its widgets from scratch.
    return [window] {
        // Everything lives on this stack frame; the widgets die before the
        // dialog and leave its child list, so nothing is deleted twice.
        QDialog dialog(window);
        dialog.setWindowTitle(QStringLiteral("Tùy chọn · Demo"));
        // The layout reparents each widget added to it to the dialog, which is why their
        // destruction order matters.
        QVBoxLayout layout(&dialog);

        QLabel heading(QStringLiteral("THIẾT LẬP TRÌNH DIỄN"));
        layout.addWidget(&heading);

        QCheckBox interfaceSound(QStringLiteral("Âm thanh giao diện"));
        interfaceSound.setChecked(true);
        layout.addWidget(&interfaceSound);

        QCheckBox autoEnterGame(QStringLiteral("Tự động vào game sau cập nhật"));
        layout.addWidget(&autoEnterGame);

        QLabel note(QStringLiteral("Các tùy chọn chỉ minh họa, không ghi cấu hình game."));
        layout.addWidget(&note);

        QPushButton okButton(QStringLiteral("Đồng ý"));
        layout.addWidget(&okButton);

        // Accepting ends exec(); closing the window ends it too, and both outcomes are ignored.
        QObject::connect(&okButton, &QAbstractButton::clicked, &dialog, &QDialog::accept);
        dialog.setStyleSheet(
            QStringLiteral("QDialog{background:#182426;} "
                           "QLabel,QCheckBox{color:#ecdbb2;padding:8px;} "
                           "QPushButton{padding:10px;background:#b98c42;color:#181a16;}"));
        // Runs a nested event loop, and the widgets above are destroyed as soon as it returns.
        dialog.exec();
    };
}
