kx_add_test(test_rtf_doc LABEL widget SOURCES test_rtf_doc.cpp LIBS kolvex_core)
