;;; eglot_smoke.el --- kpxhost lsp in Emacs 28 with eglot 1.9, in batch mode  -*- lexical-binding: t -*-
;; Run by ctest:
;;   KPXHOST=... KPX_SOURCE_DIR=... emacs --batch -l eglot_smoke.el
;; Opens a copy of examples/classic.asp and gets its outline, then a copy of
;; examples/scripts.htm: its TITLE diagnostics through flymake, and the META fold code action
;; applied by eglot itself. Exit status 0 when every check holds. eglot-ensure never connects
;; in batch mode, so the session is started with `eglot' and requests go through
;; `jsonrpc-request'; eglot--guess-contact and eglot--apply-workspace-edit are internal
;; functions of the pinned version.
(require 'eglot)
(require 'cl-lib)

(defvar smoke-failures nil)
(defun smoke-check (ok what) (unless ok (push what smoke-failures)))

(defvar smoke-host (getenv "KPXHOST"))
(defvar smoke-source (getenv "KPX_SOURCE_DIR"))
(defvar smoke-work (make-temp-file "kpx-eglot" t))
(defvar smoke-server nil)
(setq eglot-server-programs `(((mhtml-mode html-mode fundamental-mode) . (,smoke-host "lsp"))))
(setq eglot-sync-connect t eglot-autoshutdown nil)
(add-to-list 'auto-mode-alist '("\\.asp\\'" . html-mode))

(defun smoke-open (name)
  "A copy of examples/NAME, visited and managed by eglot."
  (let ((copy (expand-file-name name smoke-work)))
    (copy-file (expand-file-name (concat "examples/" name) smoke-source) copy t)
    (find-file copy)
    (unless (eglot-current-server) (apply #'eglot (eglot--guess-contact)))
    (eglot--signal-textDocument/didOpen)
    (current-buffer)))

(defun smoke-wait (predicate)
  (let ((tries 0))
    (while (and (not (funcall predicate)) (< tries 250))
      (accept-process-output nil 0.02)
      (cl-incf tries))
    (funcall predicate)))

(condition-case err
    (progn
      ;; The outline of the classic ASP page.
      (with-current-buffer (smoke-open "classic.asp")
        (let* ((symbols (jsonrpc-request (eglot--current-server-or-lose)
                                         :textDocument/documentSymbol
                                         `(:textDocument ,(eglot--TextDocumentIdentifier))))
               (names (cl-loop for block across symbols
                               append (cl-loop for item across (or (plist-get block :children) [])
                                               collect (plist-get item :name)))))
          (smoke-check (= (length symbols) 4) (format "four blocks, got %d" (length symbols)))
          (smoke-check (equal names '("Function FormatPrice()" "Sub WriteRow()" "function orderTotal()"))
                       (format "the items, got %S" names))))
      ;; The scripts page: diagnostics, then the META fold applied by eglot.
      (with-current-buffer (smoke-open "scripts.htm")
        (setq smoke-server (eglot--current-server-or-lose))
        ;; Flymake's idle timers do not run in batch mode: start its check by hand.
        (smoke-wait (lambda () (flymake-start) (>= (length (flymake-diagnostics)) 2)))
        (let ((at (sort (mapcar (lambda (d) (char-after (flymake-diagnostic-beg d)))
                                (flymake-diagnostics))
                        #'<)))
          (smoke-check (equal at '(?< ?>)) (format "diagnostics on < and >, got %S" at)))
        (goto-char (point-min))
        (forward-line 5)
        (let* ((actions (jsonrpc-request (eglot--current-server-or-lose) :textDocument/codeAction
                                         `(:textDocument ,(eglot--TextDocumentIdentifier)
                                           :range (:start (:line 5 :character 2) :end (:line 5 :character 2))
                                           :context (:diagnostics []))))
               (fold (cl-find-if (lambda (a) (string-match-p "Fold" (plist-get a :title)))
                                 actions)))
          (smoke-check fold "a fold action on the META refresh")
          (when fold
            (eglot--apply-workspace-edit (plist-get fold :edit) nil)
            (let ((line (buffer-substring (line-beginning-position) (line-end-position))))
              (smoke-check (equal line "<meta http-equiv=\"refresh\" content=\"30;url=news.htm\">")
                           (format "the folded line, got %S" line))))))
      (eglot-shutdown smoke-server))
  (error (push (format "error: %S" err) smoke-failures)))

(dolist (f (reverse smoke-failures)) (message "eglot smoke: %s" f))
(message "eglot smoke: %d failure(s)" (length smoke-failures))
(delete-directory smoke-work t)
(kill-emacs (if smoke-failures 1 0))
