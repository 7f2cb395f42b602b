#ifndef RUNMODES_H
#define RUNMODES_H

#include <QString>

class QWidget;

// "NORVELLE_demo_ver_<n>.png", the snapshot's name for the number n.
QString snapshotFileName(int n);

// Saves one picture of the window in the current folder under the first
// "NORVELLE_demo_ver_<n>.png" that no entry bears, n counting from 1, and
// never over another entry. 0 when it reached the disk whole, 1 when not.
int runSnapshot(QWidget *window);

// Grabs the animated background twice, 1200 ms apart, inside the event loop,
// and saves the grabs as animation_0.png and animation_1.png. 0 when the two
// grabs differ, 3 when equal, 1 when a picture was not saved (the window
// closed before the second grab included), 2 when there is no background.
int runAnimationCheck(QWidget *window);

#endif // RUNMODES_H
