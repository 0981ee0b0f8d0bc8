#pragma once

#include <QObject>
#include <QWidget>

#include <initializer_list>
#include <string>
#include <vector>

class NSObject;
class NSResponder;

// What the loaders of interface files share. A form is a Qt Designer .ui file compiled by uic,
// with our view classes as promoted widgets; each form has one loader that
//   1. runs the form's setupUi on the root widget (uic makes the views with NSView(parent) and
//      places them in Qt's coordinates),
//   2. assigns the outlets from the form's members (the compiler checks their types),
//   3. connects the actions from a table with connectActions,
//   4. calls awaken, which turns Qt's placement into frames and sends awakeFromNib.
// Views made this way are told awakeFromNib; views made in code are not.
class NSNib {
public:
    // When `object` emits `signal` (the signature, as "clicked()" or "valueChanged(int)"),
    // `action` is sent to `target`, or along the responder chain when the target is nullptr,
    // with the object as sender when it is one of ours.
    struct ActionConnection {
        QObject* object;
        const char* signal;
        NSObject* target;
        std::string action;
    };

    // Connects every row; answers a line for each row that could not be connected (no object,
    // a signal the object does not have), so that a test of the loader sees it.
    static std::vector<std::string> connectActions(const std::vector<ActionConnection>& table);

    // Takes the Qt geometry of every view below `root` (root included) as its frame, parents
    // first, then sends awakeFromNib to each of those views and then to `others` (the file's
    // owner and the controllers it made), in this order.
    static void awaken(QWidget* root, std::initializer_list<NSResponder*> others = {});
};
