/*
 * Starts the program: passes the command line to AfxWinMain and exits with what it returns.
 */
#include "mfc/Afx.h"

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}
