// Built beside the test programs and never found by the program that needs
// it once that program is copied elsewhere (it carries no RPATH).
int zlkwVanishedLibraryAnswer()
{
    return 0;
}
