/* Holds a file open without sharing, as a program that is not the panel
   might (a virus scanner, another user's panel): holdfile FILE prints "held"
   once it has the file and keeps it until it is ended. */
/* windows.h first: the other Windows headers build on it. */
#include <windows.h>

#include <stdio.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: holdfile FILE\n");
        return 2;
    }
    HANDLE file =
            CreateFileA(argv[1], GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "holdfile: cannot open %s (%lu)\n", argv[1], GetLastError());
        return 1;
    }
    printf("held\n");
    fflush(stdout);
    Sleep(INFINITE);
    return 0;
}
