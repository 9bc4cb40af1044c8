// pavlor-cli: the back end with the headless front end.
int main() { return 0; }
