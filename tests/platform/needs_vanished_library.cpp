// A program the dynamic loader refuses to start: its library is not where
// the loader looks. It stands for a Windows program without its DLLs.
int zlkwVanishedLibraryAnswer();

int main()
{
    return zlkwVanishedLibraryAnswer();
}
