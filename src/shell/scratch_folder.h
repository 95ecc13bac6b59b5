#pragma once

#include <QString>
#include <QTemporaryDir>

namespace shell {

// The browser's scratch folder, sorvantel-XXXXXX in the session's runtime
// folder (or the temporary folder): the few empty folders the web engine
// makes while it runs go there, and it goes when the program ends.
//
// Most ends destroy this object, which removes it. Two ends unwind nothing:
// a run-time error stops the program at once (it calls removeAllNow() after
// its report), and when the display's connection breaks, Qt ends the program
// with exit() from inside the event loop (an exit handler removes it then).
// Only SIGKILL and a crash leave it behind.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();

    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    // False when no folder could be made; the engine then makes its folders
    // where it would by itself.
    bool isValid() const { return folder_.isValid(); }
    QString path() const { return folder_.path(); }

    // Removes every scratch folder still there, at once: for a stop that
    // destroys nothing.
    static void removeAllNow();

private:
    QTemporaryDir folder_;
};

} // namespace shell
