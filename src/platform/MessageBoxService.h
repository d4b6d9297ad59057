#pragma once

#include <QString>
#include <QStringList>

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

// A question with Yes and No about one of several items, which the user picks from a list; the
// first is picked until then.
struct ChoiceRequest {
    QString text;
    QStringList items;
    QString title;
};

struct ChoiceAnswer {
    bool yes = false;
    // The item picked: 0 to the number of items less one.
    int item = 0;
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
    // The question about one of several items. Boxes that cannot show a list (a command
    // line's) ask about the first item, naming all.
    virtual ChoiceAnswer askChoice(const ChoiceRequest& request) {
        return {askYesNo(request.text + QStringLiteral("\n") + request.items.join(u'\n'), request.title), 0};
    }
};

} // namespace vexo
