#pragma once
// The program's printer, kept for the whole run: "P&rint Setup..." changes
// it, and every window prints to it.

class QPrinter;

QPrinter& sharedPrinter();
