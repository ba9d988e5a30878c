// Stands first on the core library's include path: core code sees Qt::Core only.
#error "a core file must not include QtGui headers"
