"""What every desktop test shares, whatever the desktop: counted checks and
their closing line, waiting, screenshots and pixels, the panel's geometry,
the X server's view of windows, and the children a driver starts.

A desktop's own adapter (its session script and its driver) keeps only how
its compositor starts, how it takes input and how it takes a screenshot.
The session scripts put the folder above this one on PYTHONPATH."""
