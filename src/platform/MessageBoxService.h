#pragma once

#include <QString>

namespace vexo {

enum class MessageIcon { Critical, Warning, Question, Information };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

struct MessageBoxRequest {
    QString text;
    MessageIcon icon = MessageIcon::Critical;
    MessageButtons buttons = MessageButtons::Ok;
    QString title;
};

// Modal message boxes: shown, answered, then the caller goes on.
class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual MessageAnswer show(const MessageBoxRequest& request) = 0;

    // The error box: critical icon, OK, title "Error".
    void showError(const QString& text) {
        show({text, MessageIcon::Critical, MessageButtons::Ok, QStringLiteral("Error")});
    }
    // The warning box: exclamation icon, OK, title "Warning".
    void showWarning(const QString& text) {
        show({text, MessageIcon::Warning, MessageButtons::Ok, QStringLiteral("Warning")});
    }
    // The question box with Yes and No; true for Yes.
    bool askYesNo(const QString& text, const QString& title) {
        return show({text, MessageIcon::Question, MessageButtons::YesNo, title}) == MessageAnswer::Yes;
    }
};

} // namespace vexo
