// The Linux executable. The process entry of the game is WinMain, as on its
// original platform; main hands over to it once the start-up sequence exists.
int main() { return 0; }
