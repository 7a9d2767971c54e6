// Entry point; filled in with the option parser and shell.
int main() { return 0; }
